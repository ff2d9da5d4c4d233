// The order-statistic index against a plain sorted list: ranks with ties,
// pages, and both after enough inserts and erases to split and drop blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "server/rank/MemoryRankIndex.h"
#include "server/rank/OrderStatisticIndex.h"

namespace server {
namespace {

using Entry = OrderStatisticIndex::Entry;

std::int64_t CountAboveByScan(const std::vector<Entry>& all, double score) {
  return std::count_if(all.begin(), all.end(), [&](const Entry& e) { return e.score > score; });
}

// Sizes, counts above a few scores and pages at a few offsets, each against
// the sorted list `all`.
void ExpectMatches(const OrderStatisticIndex& index, const std::vector<Entry>& all) {
  ASSERT_EQ(index.Size(), static_cast<std::int64_t>(all.size()));
  for (double s : {-1.0, 0.0, 17.0, 150.0, 150.5, 300.0, 301.0}) {
    ASSERT_EQ(index.CountAbove(s), CountAboveByScan(all, s)) << s;
  }
  for (std::int64_t offset : {std::int64_t{0}, std::int64_t{7}, static_cast<std::int64_t>(all.size()) / 2,
                              static_cast<std::int64_t>(all.size()) - 3}) {
    if (offset < 0) continue;
    std::vector<Entry> page;
    index.Page(offset, 10, page);
    const std::int64_t expected = std::clamp<std::int64_t>(static_cast<std::int64_t>(all.size()) - offset, 0, 10);
    ASSERT_EQ(static_cast<std::int64_t>(page.size()), expected);
    for (std::size_t i = 0; i < page.size(); ++i) ASSERT_EQ(page[i].id, all[offset + i].id);
  }
}

TEST(OrderStatisticIndexTest, MatchesASortedListThroughInsertsAndErases) {
  std::mt19937 rng(1234);
  OrderStatisticIndex index;
  std::vector<Entry> all;  // kept sorted in leaderboard order
  EntryId nextId = 1;
  // Few distinct scores so that ties are everywhere; enough entries to
  // split blocks many times, then erase most of them to empty blocks.
  std::uniform_int_distribution<int> score(0, 300);
  std::uniform_int_distribution<int> time(0, 50);
  auto check = [&] { ExpectMatches(index, all); };
  for (int i = 0; i < 6000; ++i) {
    Entry e{static_cast<double>(score(rng)), time(rng), nextId++, 1};
    index.Insert(e);
    all.insert(std::upper_bound(all.begin(), all.end(), e, OrderStatisticIndex::Before), e);
    if (i % 500 == 0) check();
  }
  check();
  while (all.size() > 40) {
    const std::size_t victim = std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng);
    ASSERT_TRUE(index.Erase(all[victim]));
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(victim));
    if (all.size() % 700 == 0) check();
  }
  check();
  EXPECT_FALSE(index.Erase(Entry{1e9, 0, 999999, 1})) << "an absent entry";
}

// A build from entries in any order (more than the builder reserved), at
// sizes around a block's fill: the same as a sorted list, then through
// inserts that split the built blocks, erases that empty them, and inserts
// into the storage they left. An entry already there is not added twice.
TEST(OrderStatisticIndexTest, ABuildFromAnyOrderMatchesASortedListThroughChanges) {
  constexpr std::size_t kFill = OrderStatisticIndex::kFill;
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> score(0, 300);
  std::uniform_int_distribution<int> time(0, 50);
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, kFill - 1, kFill, kFill + 1, 5 * kFill + 7}) {
    SCOPED_TRACE(n);
    EntryId nextId = 1;
    std::vector<Entry> all;
    OrderStatisticIndex::Builder builder;
    builder.Reserve(n / 2);
    for (std::size_t i = 0; i < n; ++i) {
      all.push_back(Entry{static_cast<double>(score(rng)), time(rng), nextId++, 1});
      builder.Add(all.back());
    }
    OrderStatisticIndex index;
    index.Build(std::move(builder));
    std::sort(all.begin(), all.end(), OrderStatisticIndex::Before);
    ExpectMatches(index, all);
    if (n > 0) {
      EXPECT_FALSE(index.Insert(all[n / 2]));
      EXPECT_FALSE(index.Insert(all.back()));
      ExpectMatches(index, all);
    }
    auto insert = [&](int count) {
      for (int i = 0; i < count; ++i) {
        Entry e{static_cast<double>(score(rng)), time(rng), nextId++, 1};
        ASSERT_TRUE(index.Insert(e));
        all.insert(std::upper_bound(all.begin(), all.end(), e, OrderStatisticIndex::Before), e);
      }
    };
    insert(1500);
    ExpectMatches(index, all);
    while (all.size() > 20) {
      const std::size_t victim = std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng);
      ASSERT_TRUE(index.Erase(all[victim]));
      all.erase(all.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    ExpectMatches(index, all);
    insert(1500);
    ExpectMatches(index, all);
  }
}

TEST(OrderStatisticIndexTest, EqualScoresShareARankAndPageByTime) {
  OrderStatisticIndex index;
  index.Assign({{500, 1, 1, 1}, {400, 5, 2, 2}, {400, 7, 3, 3}, {100, 2, 4, 4}});
  index.Insert({400, 6, 5, 5});
  EXPECT_EQ(index.CountAbove(500) + 1, 1);
  EXPECT_EQ(index.CountAbove(400) + 1, 2);  // three 400s share rank 2
  EXPECT_EQ(index.CountAbove(100) + 1, 5);
  EXPECT_EQ(index.CountAbove(450) + 1, 2);  // a score nobody holds ranks where it would go
  std::vector<Entry> page;
  index.Page(1, 3, page);
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(page[0].id, 2);  // reached at 5
  EXPECT_EQ(page[1].id, 5);  // reached at 6
  EXPECT_EQ(page[2].id, 3);  // reached at 7
}

TEST(MemoryRankIndexTest, PagesCarryNamesAndFollowChanges) {
  MemoryRankIndex index;
  LeaderboardSnapshot snapshot;
  snapshot.scores = {{1, 10, 900, 1}, {2, 11, 800, 2}};
  snapshot.names = {{10, "tabbycat"}, {11, "calico77"}};
  ASSERT_TRUE(index.Load(snapshot));
  LeaderboardChange change;
  change.removed = {{1, 10, 900, 1}};
  change.added = {{1, 11, 900, 1}};  // moved to user 11
  change.names = {{11, "Calico77"}};
  ASSERT_TRUE(index.Apply(change));
  auto page = index.Page(0, 10);
  ASSERT_TRUE(page);
  EXPECT_EQ(page.value().total, 2);
  ASSERT_EQ(page.value().rows.size(), 2u);
  EXPECT_EQ(page.value().rows[0].username, "Calico77");
  EXPECT_EQ(page.value().rows[0].score, 900);
  EXPECT_EQ(page.value().rows[1].username, "Calico77");
  EXPECT_EQ(index.Page(2, 10).value().rows.size(), 0u);
}

}  // namespace
}  // namespace server
