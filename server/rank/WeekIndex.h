// The boards of single weeks: for each week, every player's best score of
// that week in leaderboard order (rules::LeaderboardBefore; a week entry's
// id is its user id), answering counts, ranks and pages in O(log n).
//
// Offers merge: a player's entry is replaced only by a better one, so
// offers that arrive late, twice or from several instances in any order
// leave each player's best, and a load from the store may run while live
// offers arrive. A week answers only once a load has completed it; until
// then reads fail and the caller loads it.
#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/rank/OrderStatisticIndex.h"
#include "server/rank/RankIndex.h"
#include "server/redis/RedisClient.h"

namespace server {

class WeekIndex {
 public:
  virtual ~WeekIndex() = default;

  // Merges the store's bests of the week in and marks the week complete.
  // `keepMs`: how long a shared copy is kept before it expires.
  virtual engine::Result<bool> Load(int week, const std::vector<KeptScore>& bests, Millis keepMs) = 0;
  virtual engine::Result<bool> Offer(int week, const KeptScore& best, Millis keepMs) = 0;
  // Takes the player off the week (a ban; a recheck puts back what remains).
  virtual engine::Result<bool> Remove(int week, UserId user) = 0;
  // Forgets every week but `keep` (no-op where copies expire by themselves).
  virtual void Retain(const std::vector<int>& keep) = 0;

  // Whether the week is complete; reads below fail when it is not.
  virtual engine::Result<bool> Complete(int week) const = 0;
  virtual engine::Result<std::int64_t> RankOf(int week, double score) const = 0;
  // Rows without names (the caller reads them), and the week's total.
  virtual engine::Result<LeaderboardPage> Page(int week, std::int64_t offset, int count) const = 0;
  virtual engine::Result<std::optional<KeptScore>> EntryOf(int week, UserId user) const = 0;
};

// In this process, behind a readers-writer lock.
class MemoryWeekIndex final : public WeekIndex {
 public:
  engine::Result<bool> Load(int week, const std::vector<KeptScore>& bests, Millis keepMs) override;
  engine::Result<bool> Offer(int week, const KeptScore& best, Millis keepMs) override;
  engine::Result<bool> Remove(int week, UserId user) override;
  void Retain(const std::vector<int>& keep) override;
  engine::Result<bool> Complete(int week) const override;
  engine::Result<std::int64_t> RankOf(int week, double score) const override;
  engine::Result<LeaderboardPage> Page(int week, std::int64_t offset, int count) const override;
  engine::Result<std::optional<KeptScore>> EntryOf(int week, UserId user) const override;

 private:
  struct Week {
    OrderStatisticIndex order;
    std::unordered_map<UserId, OrderStatisticIndex::Entry> byUser;
    bool complete = false;
  };
  void Merge(Week& w, const KeptScore& best);
  const Week* Held(int week) const;  // a complete week, or null

  mutable std::shared_mutex mutex_;
  std::unordered_map<int, Week> weeks_;
};

// Shared by every instance, in Redis: per week a sorted set with the
// all-time set's member encoding (RedisRankIndex::Member), a hash of each
// player's member, and a mark once loaded, under
//   PREFIX:{board}:week:YYYYWW:scores | :members | :ready
// Each copy expires `keepMs` after its last change, so weeks that are no
// longer live leave Redis by themselves; a missing week is loaded again
// from the store.
class RedisWeekIndex final : public WeekIndex {
 public:
  RedisWeekIndex(redis::Pool& pool, std::string prefix);
  engine::Result<bool> Load(int week, const std::vector<KeptScore>& bests, Millis keepMs) override;
  engine::Result<bool> Offer(int week, const KeptScore& best, Millis keepMs) override;
  engine::Result<bool> Remove(int week, UserId user) override;
  void Retain(const std::vector<int>&) override {}
  engine::Result<bool> Complete(int week) const override;
  engine::Result<std::int64_t> RankOf(int week, double score) const override;
  engine::Result<LeaderboardPage> Page(int week, std::int64_t offset, int count) const override;
  engine::Result<std::optional<KeptScore>> EntryOf(int week, UserId user) const override;

 private:
  std::string Key(int week, const char* name) const;
  engine::Result<bool> Merge(int week, const std::vector<KeptScore>& bests, Millis keepMs);

  redis::Pool& pool_;
  std::string prefix_;
};

}  // namespace server
