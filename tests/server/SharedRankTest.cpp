// The rank set all instances share, on a redis-server of the test's own:
// standings applied in any order, twice or stale give the board of the
// in-memory index; a missing set answers nothing until RankSync has rebuilt
// it from PostgreSQL; changes that never reached it are repaired; a set
// that went back in time is caught by its version; rate limits are shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>

#include "server/http/SharedRateLimiter.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/rank/RankSync.h"
#include "server/rank/RedisRankIndex.h"
#include "server/store/PostgresStore.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RedisServer.h"

namespace server {
namespace {

using testsupport::PostgresServer;
using testsupport::RedisServer;

// Reads the password and drops the newlines at its end. If the text is nothing but newlines, the
// search finds nothing, npos + 1 wraps to 0 and the whole text is erased.
std::string Password(const std::filesystem::path& file) {
  std::string text = testsupport::ReadText(file);
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

// Every row of the board, page by page, with the total of each page.
std::vector<std::string> Board(const RankIndex& index) {
  std::vector<std::string> rows;
  for (std::int64_t offset = 0;; offset += 10) {
    auto page = index.Page(offset, 10);
    // An index that cannot answer gives a single error row, so comparing it with a good board
    // fails and prints the reason.
    if (!page) return {"error: " + page.error()};
    for (const auto& r : page.value().rows) rows.push_back(r.username + "\t" + std::to_string(r.score));
    // A short page ends the walk, and its total is appended once as the last row. A board of
    // exactly 20 rows takes a third, empty page to get here.
    if (page.value().rows.size() < 10) {
      rows.push_back("total " + std::to_string(page.value().total));
      return rows;
    }
  }
}

class SharedRankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redis.Start()) << redis.log();
    redis::Options options;
    options.address = redis.address();
    options.password = redis.password();
    pool = std::make_unique<redis::Pool>(options);
    index = std::make_unique<RedisRankIndex>(*pool, "test");
  }
  void Flush() { ASSERT_TRUE(pool->Run({"FLUSHALL"})); }
  // Scripts Redis has run so far.
  long long ScriptCalls() {
    auto info = pool->Run({"INFO", "commandstats"});
    if (!info) return -1;
    const std::string& text = info.value().text;
    long long calls = 0;
    for (const char* name : {"cmdstat_evalsha:calls=", "cmdstat_eval:calls="}) {
      if (auto at = text.find(name); at != std::string::npos) calls += std::stoll(text.substr(at + std::strlen(name)));
    }
    return calls;
  }

  // Members are destroyed in reverse order: the index goes before the pool it works on, and the
  // pool before the server.
  RedisServer redis;
  std::unique_ptr<redis::Pool> pool;
  std::unique_ptr<RedisRankIndex> index;
};

TEST_F(SharedRankTest, StandingsInAnyOrderTwiceOrStaleGiveTheBoardOfTheMemoryIndex) {
  std::mt19937 rng(99);
  // Few scores and times, so equal scores and equal times are everywhere.
  std::uniform_int_distribution<int> score(0, 12);
  std::uniform_int_distribution<int> time(0, 3);
  EntryId nextId = 1;
  std::vector<UserStanding> all;
  std::map<UserId, UserStanding> last;
  for (UserId user = 1; user <= 40; ++user) {
    for (std::int64_t version = 1; version <= 4; ++version) {
      // The second value grows with each round of a user: user 3 gets 31 to 34. Every fifth user
      // is banned in round 3 and free again in round 4, so a ban that arrives late must not take
      // the user off the board.
      UserStanding s{user, user * 10 + version, "player" + std::to_string(user) + "v" + std::to_string(version),
                     version == 3 && user % 5 == 0, {}};
      // Zero to ten scores. A last standing with none must clear what earlier rounds put on the
      // board.
      const int n = static_cast<int>(rng() % 11);
      for (int k = 0; k < n; ++k) s.scores.push_back(KeptScore{nextId++, user, score(rng) * 100.0, time(rng)});
      all.push_back(s);
      // Overwritten each round, so it ends with the standing of round 4, the one that must win
      // whatever the arrival order.
      last[user] = s;
    }
  }
  std::vector<UserStanding> shuffled = all;
  shuffled.insert(shuffled.end(), all.begin(), all.begin() + 30);  // some twice
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  ASSERT_TRUE(index->Load(LeaderboardSnapshot{}));
  for (std::size_t i = 0; i < shuffled.size();) {
    // One change carries one to seven standings, so it can hold several rounds of the same user,
    // in the wrong order too.
    const std::size_t n = std::min<std::size_t>(shuffled.size() - i, 1 + rng() % 7);
    LeaderboardChange change;
    change.standings.assign(shuffled.begin() + static_cast<std::ptrdiff_t>(i),
                            shuffled.begin() + static_cast<std::ptrdiff_t>(i + n));
    ASSERT_TRUE(index->Apply(change));
    i += n;
  }

  LeaderboardSnapshot expected;
  for (const auto& [user, s] : last) {
    if (s.banned || s.scores.empty()) continue;
    expected.names.emplace_back(user, s.name);
    expected.scores.insert(expected.scores.end(), s.scores.begin(), s.scores.end());
  }
  // The map yields the scores grouped by user; this puts them in leaderboard order before the
  // load.
  std::sort(expected.scores.begin(), expected.scores.end(), [](const KeptScore& a, const KeptScore& b) {
    return OrderStatisticIndex::Before({a.score, a.reachedMs, a.id, a.user}, {b.score, b.reachedMs, b.id, b.user});
  });
  MemoryRankIndex memory;
  ASSERT_TRUE(memory.Load(expected));
  // Compares names and row order as well as scores, so both indexes must break ties the same way.
  EXPECT_EQ(Board(*index), Board(memory));
  EXPECT_EQ(index->Count().value(), memory.Count().value());
  // The scores are multiples of 100 from 0 to 1200. These probes lie below all of them, on some,
  // between two, and above the highest possible one.
  for (double s : {-1.0, 0.0, 50.0, 100.0, 600.0, 1200.0, 1300.0}) {
    EXPECT_EQ(index->RankOf(s).value(), memory.RankOf(s).value()) << s;
  }
  // Unsorted and with 600 twice: the answers must line up with the questions by position.
  const std::vector<double> several = {600, 0, 1300, 600};
  EXPECT_EQ(index->RanksOf(several).value(), memory.RanksOf(several).value()) << "in one round trip";
  // An offset past the end is an empty page, not an error. With the largest offset, adding the
  // page size would overflow 64 bits, and the total must still be right.
  EXPECT_EQ(index->Page(1'000'000'000, 10).value().rows.size(), 0u);
  EXPECT_EQ(index->Page(std::numeric_limits<std::int64_t>::max(), 10).value().total, memory.Count().value());

  LeaderboardChange unversioned;
  unversioned.added.push_back(KeptScore{1, 1, 5, 5});
  EXPECT_FALSE(index->Apply(unversioned)) << "a bare delta cannot be ordered against other instances' changes";
}

TEST_F(SharedRankTest, AFlushedSetAnswersNothingAndAsksForARebuild) {
  std::atomic<int> asked{0};
  index->SetOnNotReady([&] { ++asked; });
  ASSERT_TRUE(index->Load(LeaderboardSnapshot{{KeptScore{1, 1, 500, 1}}, {{1, "tabbycat"}}}));
  // A rank is one more than the number of scores above: only 500 is above 100, so 2.
  EXPECT_EQ(index->RankOf(100).value(), 2);
  Flush();
  EXPECT_FALSE(index->RankOf(100));
  EXPECT_FALSE(index->Page(0, 10));
  EXPECT_FALSE(index->Count());
  // One call for each of the three refused queries above; the answered one before the flush added
  // none.
  EXPECT_EQ(asked.load(), 3);
  redis.Stop();
  EXPECT_FALSE(index->RankOf(100)) << "Redis away";
}

TEST_F(SharedRankTest, RateLimitsHoldAcrossInstancesAndPerInstanceWithoutRedis) {
  // One token a second with room for three. Both limiters use the same prefix, and so the same
  // buckets.
  SharedRateLimiter first(*pool, "test", 1, 3);
  SharedRateLimiter second(*pool, "test", 1, 3);
  const Millis t = 1'000'000;
  EXPECT_EQ(first.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
  EXPECT_EQ(second.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
  EXPECT_EQ(first.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
  EXPECT_EQ(second.Take("10.0.0.1", t), RateLimiter::Verdict::kLimitedFirst) << "one bucket for both instances";
  // The first refusal is told apart from the ones after it, and that memory is shared too: the
  // second limiter got the first refusal, this one the next.
  EXPECT_EQ(first.Take("10.0.0.1", t), RateLimiter::Verdict::kLimited);
  EXPECT_EQ(first.Take("10.0.0.2", t), RateLimiter::Verdict::kAllowed);
  // 1000 ms bring back one token, and this call spends it.
  EXPECT_EQ(second.Take("10.0.0.1", t + 1000), RateLimiter::Verdict::kAllowed) << "refilled by the clock";

  redis.Stop();
  // The shared bucket is empty by now, yet three requests pass: without Redis the instance counts
  // in a bucket of its own, which starts full.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first.Take("10.0.0.1", t + 1000), RateLimiter::Verdict::kAllowed);
  EXPECT_EQ(first.Take("10.0.0.1", t + 1000), RateLimiter::Verdict::kLimitedFirst) << "the instance's own bucket";
}

// Pages of the top are kept per instance by the set's generation: an
// unchanged board is served from the copy (a name changed in Redis behind
// the instances' back shows that), and any change through another
// instance, a flush or a reload is seen on the next page.
TEST_F(SharedRankTest, KeptPagesAreFreshAfterAChangeThroughAnotherInstance) {
  RedisRankIndex other(*pool, "test");
  auto standing = [](UserId user, std::int64_t version, std::string name, double score) {
    return UserStanding{user, version, std::move(name), false, {KeptScore{user * 10, user, score, 1000}}};
  };
  ASSERT_TRUE(index->Load(LeaderboardSnapshot{}));
  ASSERT_TRUE(other.ApplyStandings({standing(1, 1, "pagecat1", 100), standing(2, 2, "pagecat2", 50)}));
  EXPECT_EQ(Board(*index), (std::vector<std::string>{"pagecat1\t100.000000", "pagecat2\t50.000000", "total 2"}));
  ASSERT_TRUE(pool->Run({"HSET", "test:{board}:names", "1", "ghost"}));
  EXPECT_EQ(Board(*index)[0], "pagecat1\t100.000000") << "the board did not change: the kept page";
  EXPECT_EQ(Board(other)[0], "ghost\t100.000000") << "the other instance kept nothing yet";

  ASSERT_TRUE(other.ApplyStandings({standing(2, 3, "pagecat2", 300)}));
  EXPECT_EQ(Board(*index), (std::vector<std::string>{"pagecat2\t300.000000", "ghost\t100.000000", "total 2"}));
  ASSERT_TRUE(other.ApplyStandings({standing(2, 3, "stale", 1)}));
  EXPECT_EQ(Board(*index)[0], "pagecat2\t300.000000") << "a standing already held changes nothing";
  ASSERT_TRUE(other.ApplyStandings({standing(1, 4, "renamed1", 100)}));
  EXPECT_EQ(Board(*index)[1], "renamed1\t100.000000") << "a name alone is a change";

  Flush();
  EXPECT_FALSE(index->Page(0, 10)) << "a flushed set is not served from the copy";
  ASSERT_TRUE(other.Load(LeaderboardSnapshot{{KeptScore{7, 7, 70, 0}}, {{7, "newcat7"}}}));
  EXPECT_EQ(Board(*index), (std::vector<std::string>{"newcat7\t70.000000", "total 1"}));
}

// Leases must keep the one budget of a client however its requests spread
// over the instances: each pattern gets within a tenth of what a single
// bucket allows the same requests, while a busy client costs Redis far
// fewer calls than requests.
TEST_F(SharedRankTest, LeasedRateLimitsKeepTheSharedBudgetWithinATenth) {
  struct Pattern {
    const char* name;
    int everyMs;  // one request this often (0: bursts of 100 every 2 s)
    std::function<int(int request, Millis t)> instance;
  };
  std::mt19937 rng(5);
  const std::vector<Pattern> patterns = {
      {"round robin, 200/s", 5, [](int i, Millis) { return i % 3; }},
      {"one instance, then another", 5, [](int, Millis t) { return t < 5000 ? 0 : 1; }},
      {"random instance, 100/s", 10, [&](int, Millis) { return static_cast<int>(rng() % 3); }},
      {"under the limit, 10/s", 100, [](int i, Millis) { return i % 3; }},
      {"bursts of 100", 0, [](int i, Millis) { return i % 3; }},
  };
  const double perSecond = 20;
  const double burst = 40;
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    const Pattern& pattern = patterns[p];
    const std::string prefix = "lease" + std::to_string(p);
    std::vector<std::unique_ptr<SharedRateLimiter>> instances;
    for (int k = 0; k < 3; ++k) instances.push_back(std::make_unique<SharedRateLimiter>(*pool, prefix, perSecond, burst));
    RateLimiter single(perSecond, burst);
    const long long callsBefore = ScriptCalls();
    int requests = 0;
    int sharedAllowed = 0;
    int singleAllowed = 0;
    const Millis start = 1'000'000;
    for (Millis t = 0; t < 10'000; t += pattern.everyMs > 0 ? pattern.everyMs : 2000) {
      for (int n = 0; n < (pattern.everyMs > 0 ? 1 : 100); ++n, ++requests) {
        auto& limiter = *instances[static_cast<std::size_t>(pattern.instance(requests, t))];
        sharedAllowed += limiter.Take("10.0.0.9", start + t) == RateLimiter::Verdict::kAllowed;
        singleAllowed += single.Take("10.0.0.9", start + t) == RateLimiter::Verdict::kAllowed;
      }
    }
    SCOPED_TRACE(pattern.name);
    EXPECT_LE(std::abs(sharedAllowed - singleAllowed), singleAllowed / 10)
        << sharedAllowed << " allowed across instances, " << singleAllowed << " by one bucket";
    if (pattern.everyMs == 5) {
      EXPECT_LT(ScriptCalls() - callsBefore, requests / 2) << "a busy client is served from leases";
    }
  }
}

// RankSync against a real store: what a dead instance committed but never
// put in, a flush, and a set restored from an old copy all end with the set
// showing exactly what PostgreSQL holds.
class RankSyncTest : public SharedRankTest {
 protected:
  void SetUp() override {
    SharedRankTest::SetUp();
    ASSERT_TRUE(postgres.Start()) << postgres.log();
    PostgresStoreOptions options;
    options.pool.conninfo = postgres.conninfo();
    options.pool.password = Password(postgres.passwordFile());
    options.pool.size = 4;
    auto opened = PostgresStore::Open(options);
    ASSERT_TRUE(opened) << opened.error();
    store = std::move(opened).value();
    RankSyncOptions syncOptions;
    // No waiting time, so CheckNow repairs a standing that was committed just before.
    syncOptions.repairAfterMs = 0;
    syncOptions.rebuildBatch = 3;  // several rebuild steps even for a few users
    sync = std::make_unique<RankSync>(*store, *index, syncOptions);
  }
  std::vector<std::string> Truth() {
    // Built from the database alone, through a fresh in-memory index, so a fault in the shared set
    // cannot show up on both sides of a comparison.
    MemoryRankIndex loaded;
    EXPECT_TRUE(loaded.Load(store->LoadLeaderboard().value()));
    return Board(loaded);
  }
  // A score upload whose change reaches the set (or not, as from an
  // instance that died after its commit).
  void Upload(const std::string& name, double score, bool reachesSet) {
    // The score doubles as the time it was reached, so two users who upload 500 tie on both.
    auto r = store->SubmitScore(name, score, static_cast<Millis>(score));
    ASSERT_TRUE(r) << r.error();
    if (reachesSet) {
      ASSERT_TRUE(index->Apply(r.value().change));
    }
  }
  // Tells the store which standings the set has taken in, so that they no longer count as waiting
  // for repair.
  void ConfirmApplied() { ASSERT_TRUE(store->ConfirmStandings(index->TakeApplied())); }

  PostgresServer postgres;
  std::unique_ptr<PostgresStore> store;
  std::unique_ptr<RankSync> sync;
};

TEST_F(RankSyncTest, RebuildsAMissingSetAndRepairsChangesThatNeverReachedIt) {
  for (const char* n : {"aaaaaa1", "bbbbbb2", "cccccc3", "dddddd4", "eeeeee5", "ffffff6", "gggggg7"}) {
    ASSERT_TRUE(store->SetUserName(n, "", 0));
  }
  ASSERT_TRUE(sync->CheckNow());
  // A set that is not ready would give an error row here instead of a total of 0.
  EXPECT_EQ(Board(*index), Truth()) << "an empty board, ready";
  Upload("aaaaaa1", 500, true);
  Upload("bbbbbb2", 500, false);
  Upload("cccccc3", 700, false);
  // This later upload reaches the set while two earlier ones are missing, so the gaps lie behind
  // the newest change applied.
  Upload("aaaaaa1", 300, true);
  ASSERT_TRUE(store->SetBanned("dddddd4", true));  // admin: never applied here
  ASSERT_NE(Board(*index), Truth());
  ASSERT_TRUE(sync->CheckNow());
  EXPECT_EQ(Board(*index), Truth()) << "unconfirmed standings put in";

  // Scores 100 to 119, taken in turn by two users, all below the 499 asked for at the end.
  for (int i = 0; i < 20; ++i) Upload(i % 2 ? "eeeeee5" : "ffffff6", 100 + i, true);
  Flush();
  EXPECT_FALSE(index->RankOf(1));
  ASSERT_TRUE(sync->CheckNow());
  EXPECT_EQ(Board(*index), Truth()) << "rebuilt in steps of three users";
  EXPECT_EQ(index->RankOf(499).value(), 4) << "700, 500 and 500 above";
}

TEST_F(RankSyncTest, ASetBackFromAnOldCopyIsCaughtByItsVersionAndRebuilt) {
  for (const char* n : {"aaaaaa1", "bbbbbb2"}) ASSERT_TRUE(store->SetUserName(n, "", 0));
  ASSERT_TRUE(sync->CheckNow());
  Upload("aaaaaa1", 500, true);
  ConfirmApplied();
  // A copy of the set as Redis would reload it from an old snapshot.
  const std::vector<std::string> keys = {"scores", "names", "members", "versions", "top", "ready", "source"};
  std::map<std::string, std::string> dumped;
  for (const auto& k : keys) dumped[k] = pool->Run({"DUMP", "test:{board}:" + k}).value().text;

  Upload("bbbbbb2", 900, true);
  Upload("aaaaaa1", 800, true);
  ConfirmApplied();
  const auto truth = Truth();
  ASSERT_EQ(Board(*index), truth);
  Flush();
  for (const auto& [k, v] : dumped) {
    if (!v.empty()) {
      ASSERT_TRUE(pool->Run({"RESTORE", "test:{board}:" + k, "0", v}));
    }
  }
  ASSERT_NE(Board(*index), truth) << "ready, and behind";
  ASSERT_TRUE(sync->CheckNow());
  EXPECT_EQ(Board(*index), truth);
}

}  // namespace
}  // namespace server
