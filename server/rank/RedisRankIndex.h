// The rank index that all server instances share: one Redis sorted set of
// the kept scores, so every instance answers ranks and pages from the same
// order in O(log n).
//
// Keys (PREFIX is configured; the {...} hash tag keeps them in one slot of a
// Redis Cluster, so the scripts may touch them together):
//   PREFIX:{board}:scores    sorted set: score = the kept score, member =
//                            the entry's tie key (below) and its user id
//   PREFIX:{board}:names     hash: user id -> shown name
//   PREFIX:{board}:members   hash: user id -> that user's members, space-separated
//   PREFIX:{board}:versions  hash: user id -> the version of the standing held
//   PREFIX:{board}:top       the highest standing version ever applied
//   PREFIX:{board}:gen       the set's generation: a token replaced by every
//                            change of scores or names (never reused)
//   PREFIX:{board}:ready     set once the set is complete; gone after a flush
//   PREFIX:{board}:rebuild   the rebuild lock of the instance that rebuilds
//   PREFIX:{board}:source    the generation of the database the set was built
//                            from (a restored or re-created database has
//                            another: the set is emptied and rebuilt)
//
// Order: Redis orders equal scores by member bytes, and ZREVRANGE walks
// them backwards; a member therefore starts with 16 hex digits of
// (2^63 - 1 - reached time) and 16 of (2^63 - 1 - entry id), so equal scores
// come earlier-first and then lower id first: the leaderboard order of
// rules::LeaderboardBefore, as in the in-memory index and the stores.
// The rank of a score is 1 + ZCOUNT of the scores strictly above it; the
// ranks of a request go in one pipeline. A page is ZREVRANGE with
// WITHSCORES and then the rows' names from the names hash, in one script:
// one round trip, and the total, rows and names of one moment.
//
// Pages of the top of the board are also kept here, with the generation
// they were read at; the page script answers with the generation alone
// when it still matches, so a page another instance changed a moment ago
// is read again, and an unchanged one costs Redis no range or names. The
// generation is a fresh token rather than a count, so a set flushed and
// rebuilt, or back from an old snapshot, never matches a copy of other
// content.
//
// Changes arrive as whole user standings with versions (the store versions
// every change of a user). A script replaces a user's members only with a
// newer version than it holds, so standings that come late, twice, or from
// a rebuild racing live changes leave the newest state. Redis therefore
// holds nothing that PostgreSQL cannot rebuild: RankSync puts back what is
// missing or behind.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/rank/RankIndex.h"
#include "server/redis/RedisClient.h"

namespace server {

class RedisRankIndex final : public RankIndex {
 public:
  RedisRankIndex(redis::Pool& pool, std::string prefix);

  // Replaces the whole content with the snapshot (as version 0 of every
  // user) and marks the set ready.
  engine::Result<bool> Load(const LeaderboardSnapshot& snapshot) override;
  // Applies change.standings; scores added or removed without them cannot
  // be ordered against other instances' changes and are an error (a name
  // alone, of a user without scores, changes nothing here).
  engine::Result<bool> Apply(const LeaderboardChange& change) override;
  // Each answer fails while the set is not ready (missing, or being
  // rebuilt); `onNotReady` is called then, so a rebuild starts at once.
  engine::Result<std::int64_t> Count() const override;
  engine::Result<std::int64_t> RankOf(double score) const override;
  engine::Result<std::vector<std::int64_t>> RanksOf(const std::vector<double>& scores) const override;
  engine::Result<LeaderboardPage> Page(std::int64_t offset, int count) const override;

  // --- for RankSync -----------------------------------------------------

  struct State {
    bool ready = false;
    std::int64_t top = -1;  // highest version applied, -1 for none
  };
  engine::Result<State> ReadState() const;
  // Puts the standings in (each only when newer than the one held); the
  // number that were newer. `confirm`: remember them for TakeApplied (a
  // rebuild does not: the store's unconfirmed ones are few and put in again).
  engine::Result<std::int64_t> ApplyStandings(const std::vector<UserStanding>& standings, bool confirm = true);
  // Takes the rebuild lock for `ttlMs`; false when another holds it.
  engine::Result<bool> LockRebuild(const std::string& token, int ttlMs);
  // Extends the lock; false when it is no longer ours or gone (a flush
  // during the rebuild: what was put in so far is gone too).
  engine::Result<bool> ExtendRebuild(const std::string& token, int ttlMs);
  // Marks the set ready and frees the lock, when the lock is still ours.
  engine::Result<bool> FinishRebuild(const std::string& token);
  // Frees the lock of a rebuild that could not go on, so another try (this
  // instance's or another's) need not wait for it to run out.
  engine::Result<bool> AbandonRebuild(const std::string& token);
  // Empties the set (not ready: ranks fail until a rebuild) unless it was
  // built from the database of `generation`, and records that generation.
  enum class Source {
    kSame,   // built from this database: nothing changed
    kOther,  // another database's (restored, re-created): emptied
    kNone,   // no generation yet (new, flushed, or an older server's): emptied
  };
  engine::Result<Source> AdoptSource(const std::string& generation);
  // The (user, version) pairs applied since the last call: the store may
  // forget them as unconfirmed.
  std::vector<std::pair<UserId, std::int64_t>> TakeApplied();

  void SetOnNotReady(std::function<void()> callback) { onNotReady_ = std::move(callback); }

  // The member of an entry (tie key and user id), and back.
  static std::string Member(const KeptScore& score);
  static UserId MemberUser(std::string_view member);
  static Millis MemberReached(std::string_view member);  // when the member's score was reached

 private:
  struct CachedPage {
    std::string gen;
    LeaderboardPage page;
  };
  // Pages from a position below this are kept.
  static constexpr std::int64_t kCachedPositions = 1000;
  static constexpr std::size_t kMaxCachedPages = 4096;

  std::string Key(const char* name) const { return prefix_ + ":{board}:" + name; }
  engine::Result<bool> CheckReady(const redis::Reply& ready) const;
  std::string NewGeneration();

  redis::Pool& pool_;
  std::string prefix_;
  std::function<void()> onNotReady_;
  std::mutex appliedMutex_;
  std::vector<std::pair<UserId, std::int64_t>> applied_;
  const std::uint64_t instanceTag_;
  std::atomic<std::uint64_t> nextGeneration_{0};
  mutable std::mutex cacheMutex_;
  // (offset, count) -> the page at its generation.
  mutable std::map<std::pair<std::int64_t, int>, CachedPage> cache_;
};

}  // namespace server
