// ISO weeks in UTC; the week index in memory and in Redis: each player's
// best whatever order the offers come in, ties sharing a rank, removals, and
// no answers until a load has completed the week; and the weekly boards over
// a real store: a new week, a flushed Redis, and more old weeks read than
// are held.
#include <gtest/gtest.h>

#include <memory>

#include "server/IsoWeek.h"
#include "server/rank/WeekBoards.h"
#include "server/rank/WeekIndex.h"
#include "server/store/SqliteStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RedisServer.h"

namespace server {
namespace {

constexpr Millis kDay = kMillisPerDay;
constexpr Millis k2027Jan4 = 1799020800000;  // Monday, 00:00 UTC

TEST(IsoWeekTest, WeeksBelongToTheYearOfTheirThursday) {
  struct Case {
    Millis at;
    int week;
  };
  for (const Case& c : std::initializer_list<Case>{
           {k2027Jan4, 202701},
           {k2027Jan4 - 1, 202653},               // Sunday 2027-01-03 23:59:59.999
           {k2027Jan4 - 7 * kDay, 202653},        // Monday 2026-12-28
           {k2027Jan4 - 8 * kDay, 202652},
           {k2027Jan4 + 7 * kDay - 1, 202701},
           {k2027Jan4 + 7 * kDay, 202702},
           {1609372800000, 202053},               // Thursday 2020-12-31
           {1735516800000, 202501},               // Monday 2024-12-30
           {0, 197001},                           // Thursday 1970-01-01
       }) {
    EXPECT_EQ(WeekOf(c.at), c.week) << c.at;
    EXPECT_LE(WeekStartMs(c.week), c.at);
    EXPECT_GT(WeekStartMs(c.week) + kMillisPerWeek, c.at);
    EXPECT_EQ(ParseWeek(WeekText(c.week)), c.week);
  }
  EXPECT_EQ(WeekStartMs(202701), k2027Jan4);
  EXPECT_EQ(PreviousWeek(202701), 202653);
  EXPECT_EQ(PreviousWeek(202501), 202452);
  EXPECT_EQ(WeekText(202701), "2027-W01");

  EXPECT_EQ(ParseWeek("2026-W53"), 202653);
  for (const char* bad : {"2027-W53", "2027-W00", "2027W01", "2027-w01", "2027-W1", "2027-W011", "", "1969-W01",
                          "2O27-W01", "2027-W-1"}) {
    EXPECT_EQ(ParseWeek(bad), std::nullopt) << bad;
  }
}

enum class Kind { kMemory, kRedis };

class WeekIndexTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::kMemory) {
      index = std::make_unique<MemoryWeekIndex>();
      return;
    }
    ASSERT_TRUE(redis.Start()) << redis.log();
    redis::Options options;
    options.address = redis.address();
    options.password = redis.password();
    pool = std::make_unique<redis::Pool>(options);
    index = std::make_unique<RedisWeekIndex>(*pool, "test");
  }
  static KeptScore Best(UserId user, double score, Millis at) { return KeptScore{user, user, score, at}; }
  // "user:score:rank" for every row, and the total.
  std::string Board(int week) {
    auto page = index->Page(week, 0, 100);
    if (!page) return "error: " + page.error();
    std::string out;
    for (const PageRow& r : page.value().rows) {
      auto rank = index->RankOf(week, r.score);
      out += std::to_string(r.user) + ":" + std::to_string(static_cast<int>(r.score)) + ":" +
             (rank ? std::to_string(rank.value()) : "?") + " ";
    }
    return out + "total " + std::to_string(page.value().total);
  }

  testsupport::RedisServer redis;
  std::unique_ptr<redis::Pool> pool;
  std::unique_ptr<WeekIndex> index;
  const Millis keep = 60'000;
};

TEST_P(WeekIndexTest, KeepsEachPlayersBestInAnyOrderAndRanksTiesTogether) {
  EXPECT_FALSE(index->Page(202701, 0, 10)) << "no answers before the week is loaded";
  EXPECT_FALSE(index->Complete(202701).value());
  // Offers that come while the load runs merge with it.
  ASSERT_TRUE(index->Offer(202701, Best(1, 500, 40), keep));
  ASSERT_TRUE(index->Load(202701, {Best(2, 300, 10), Best(1, 200, 20), Best(3, 300, 30)}, keep));
  EXPECT_TRUE(index->Complete(202701).value());
  EXPECT_EQ(Board(202701), "1:500:1 2:300:2 3:300:2 total 3");

  // A worse or equal later offer changes nothing; the same score reached
  // earlier wins the tie against another player's.
  ASSERT_TRUE(index->Offer(202701, Best(1, 400, 50), keep));
  ASSERT_TRUE(index->Offer(202701, Best(3, 300, 60), keep));
  ASSERT_TRUE(index->Offer(202701, Best(3, 300, 5), keep));
  EXPECT_EQ(Board(202701), "1:500:1 3:300:2 2:300:2 total 3");
  ASSERT_TRUE(index->Offer(202701, Best(2, 900, 70), keep));
  EXPECT_EQ(Board(202701), "2:900:1 1:500:2 3:300:3 total 3");

  auto entry = index->EntryOf(202701, 1);
  ASSERT_TRUE(entry && entry.value());
  EXPECT_EQ(*entry.value(), Best(1, 500, 40));
  EXPECT_EQ(index->EntryOf(202701, 99).value(), std::nullopt);
  auto page = index->Page(202701, 1, 1);
  ASSERT_TRUE(page);
  ASSERT_EQ(page.value().rows.size(), 1u);
  EXPECT_EQ(page.value().rows[0].reachedMs, 40);

  ASSERT_TRUE(index->Remove(202701, 2));
  ASSERT_TRUE(index->Remove(202701, 77)) << "removing one not there is no error";
  EXPECT_EQ(Board(202701), "1:500:1 3:300:2 total 2");

  // Weeks are apart.
  ASSERT_TRUE(index->Load(202702, {}, keep));
  EXPECT_EQ(Board(202702), "total 0");
  index->Retain({202702});
  EXPECT_EQ(Board(202702), "total 0");
  if (GetParam() == Kind::kMemory) {
    EXPECT_FALSE(index->Complete(202701).value()) << "dropped";
  }
}

class ManualClock final : public ServerClock {
 public:
  Millis NowMs() const override { return now; }
  Millis now = 0;
};

TEST_P(WeekIndexTest, BoardsFollowTheStoreAcrossWeeksAFlushAndManyOldWeeks) {
  const std::filesystem::path dir = testsupport::MakeTempDir("lunadrift-weeks");
  {
    auto opened = SqliteStore::Open({dir / "scores.db", 1000, StoreRules{}});
    ASSERT_TRUE(opened) << opened.error();
    Store& store = *opened.value();
    ManualClock clock;
    WeekBoards boards(store, *index, clock);
    // "name:score:rank" for every row of the week.
    auto board = [&](int week) {
      auto page = boards.Page(week, 0, 50);
      if (!page) return "error: " + page.error();
      std::string out;
      for (const PageRow& r : page.value().rows) {
        out += r.username + ":" + std::to_string(static_cast<int>(r.score)) + ":" +
               std::to_string(boards.RankOf(week, r.score).value()) + " ";
      }
      return out + "total " + std::to_string(page.value().total);
    };
    auto upload = [&](const std::string& name, double score) {
      auto result = store.SubmitScore(name, score, clock.now);
      ASSERT_TRUE(result) << result.error();
      if (result.value().weekBest) boards.Follow(*result.value().weekBest);
    };
    for (const char* name : {"Alpha1", "Bravo2"}) ASSERT_TRUE(store.SetUserName(name, "", 0));

    // Ten weeks, from 2026-W53: Alpha1 scores 100 + week, Bravo2 the same
    // in even weeks.
    clock.now = k2027Jan4 - kMillisPerWeek + kDay;
    ASSERT_TRUE(boards.LoadLive());
    for (int i = 0; i < 10; ++i) {
      upload("Alpha1", 100 + i);
      upload("Alpha1", 50);  // lower: not the week's best
      if (i % 2 == 0) upload("Bravo2", 100 + i);
      EXPECT_EQ(boards.CurrentWeek(), WeekOf(clock.now));
      EXPECT_EQ(board(boards.CurrentWeek()),
                i % 2 == 0 ? "Alpha1:" + std::to_string(100 + i) + ":1 Bravo2:" + std::to_string(100 + i) + ":1 total 2"
                           : "Alpha1:" + std::to_string(100 + i) + ":1 total 1")
          << "week " << i;
      auto listed = boards.Archive(100);
      ASSERT_TRUE(listed);
      EXPECT_EQ(listed.value().size(), static_cast<std::size_t>(i + 1)) << "the archive follows each new week";
      EXPECT_EQ(listed.value().front(), (std::pair<int, std::int64_t>{boards.CurrentWeek(), i % 2 == 0 ? 2 : 1}));
      clock.now += kMillisPerWeek;
    }
    clock.now -= kMillisPerWeek;
    const int last = boards.CurrentWeek();
    EXPECT_EQ(last, 202709);

    // Every week again, newest first, twice: the old ones come from the
    // store, more of them than are held at once.
    for (int round = 0; round < 2; ++round) {
      int week = last;
      for (int i = 9; i >= 0; --i, week = PreviousWeek(week)) {
        EXPECT_EQ(board(week).substr(0, 11), "Alpha1:" + std::to_string(100 + i) + ":") << WeekText(week);
      }
      EXPECT_EQ(week, 202652);
      EXPECT_EQ(board(week), "total 0");
    }
    EXPECT_EQ(board(202720), "total 0") << "a week to come";

    // A flushed Redis: each live week is loaded again on its next read.
    if (GetParam() == Kind::kRedis) {
      ASSERT_TRUE(pool->Run({"FLUSHALL"}));
      EXPECT_EQ(board(last), "Alpha1:109:1 total 1");
      EXPECT_EQ(board(PreviousWeek(last)), "Alpha1:108:1 Bravo2:108:1 total 2");
    }
    auto archive = boards.Archive(100);
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive.value().size(), 10u);
    EXPECT_EQ(archive.value().front(), (std::pair<int, std::int64_t>{202709, 1}));
    EXPECT_EQ(archive.value().back(), (std::pair<int, std::int64_t>{202653, 2}));
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Indexes, WeekIndexTest, ::testing::Values(Kind::kMemory, Kind::kRedis),
                         [](const ::testing::TestParamInfo<Kind>& p) { return p.param == Kind::kMemory ? "Memory" : "Redis"; });

}  // namespace
}  // namespace server
