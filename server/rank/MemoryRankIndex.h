// The rank index of a single server process: an OrderStatisticIndex of the
// kept scores and the names of their users, in memory, behind a
// readers-writer lock (the endpoints read from every I/O thread, the writer
// thread applies each commit's change). Until it is loaded from the store it
// answers nothing: an empty leaderboard would be a wrong answer.
#pragma once

#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/rank/OrderStatisticIndex.h"
#include "server/rank/RankIndex.h"

namespace server {

class MemoryRankIndex final : public RankIndex {
 public:
  engine::Result<bool> Load(const LeaderboardSnapshot& snapshot) override;
  engine::Result<bool> Apply(const LeaderboardChange& change) override;
  engine::Result<std::int64_t> Count() const override;
  engine::Result<std::int64_t> RankOf(double score) const override;
  engine::Result<LeaderboardPage> Page(std::int64_t offset, int count) const override;

 private:
  mutable std::shared_mutex mutex_;
  bool loaded_ = false;  // reads fail until the first Load
  OrderStatisticIndex order_;
  std::unordered_map<UserId, std::string> names_;
};

}  // namespace server
