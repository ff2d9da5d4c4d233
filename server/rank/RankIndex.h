// RankIndex: the leaderboard's order, answering ranks, the count and pages
// in O(log n) without touching the store. Built from the store at start and
// brought up to date after each commit with what the commit changed, so it
// can always be rebuilt from the store. One implementation keeps the order
// in memory (one server process); another can keep it in a shared service
// for several instances, which is why every answer may fail.
//
// Order: higher scores first; equal scores by the time they were reached,
// earlier first, then by entry id. The rank of a score is 1 + the number of
// kept scores strictly greater, so equal scores share a rank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "server/store/Store.h"

namespace server {

struct PageRow {
  std::string username;
  double score = 0;
  UserId user = 0;
  Millis reachedMs = 0;
};

struct LeaderboardPage {
  std::int64_t total = 0;  // kept scores on the leaderboard
  std::vector<PageRow> rows;
};

class RankIndex {
 public:
  virtual ~RankIndex() = default;

  // Replaces the whole content (at start, or after losing track).
  virtual engine::Result<bool> Load(const LeaderboardSnapshot& snapshot) = 0;
  // Removals first, then additions, then names. Removing an entry that is
  // not there is not an error.
  virtual engine::Result<bool> Apply(const LeaderboardChange& change) = 0;

  virtual engine::Result<std::int64_t> Count() const = 0;
  virtual engine::Result<std::int64_t> RankOf(double score) const = 0;
  // The ranks of several scores of the same moment (the two of a rank
  // request); an index in a shared service answers them in one round trip.
  virtual engine::Result<std::vector<std::int64_t>> RanksOf(const std::vector<double>& scores) const {
    std::vector<std::int64_t> ranks;
    for (double s : scores) {
      auto r = RankOf(s);
      if (!r) return engine::Result<std::vector<std::int64_t>>::Error(r.error());
      ranks.push_back(r.value());
    }
    return engine::Result<std::vector<std::int64_t>>::Ok(std::move(ranks));
  }
  // Up to `count` rows from 0-based position `offset`, with the total of the
  // same moment.
  virtual engine::Result<LeaderboardPage> Page(std::int64_t offset, int count) const = 0;
};

}  // namespace server
