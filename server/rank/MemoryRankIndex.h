// The rank index of a single server process: an OrderStatisticIndex of the
// kept scores and the names of their users, in memory, behind a
// readers-writer lock (the endpoints read from every I/O thread, the writer
// thread applies each commit's change). Until it is loaded from the store it
// answers nothing: an empty leaderboard would be a wrong answer.
//
// A load from the store (LoadFrom) runs beside everything else: the rows go
// straight into the new index's array, which is sorted and cut into blocks
// where it lies. Changes applied meanwhile are kept and applied to the new
// index once it is built, and applying is idempotent (an entry already
// there is not added again, an absent one is not removed), so a change the
// load's read already saw and one it did not both end up in the index once.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/rank/OrderStatisticIndex.h"
#include "server/rank/RankIndex.h"

namespace server {

class MemoryRankIndex final : public RankIndex {
 public:
  // What reads answer while the first load runs.
  static constexpr const char* kLoading = "rank index loading";

  // Called by LoadFrom on its own thread.
  struct LoadHooks {
    // The store's upper bound of the scores, before any is read.
    std::function<void(std::size_t)> expected;
    // After the first score read and then every kProgressEvery; false
    // stops the load (the index stays as it was).
    std::function<bool(std::int64_t)> progress;
  };
  static constexpr std::int64_t kProgressEvery = 1 << 16;

  engine::Result<bool> Load(const LeaderboardSnapshot& snapshot) override;
  // Replaces the content with what `store` reads, while reads go on (they
  // fail with kLoading before the first load completes) and changes are
  // applied. The number of kept scores loaded.
  engine::Result<std::int64_t> LoadFrom(Store& store, const LoadHooks& hooks = {});
  engine::Result<bool> Apply(const LeaderboardChange& change) override;
  engine::Result<std::int64_t> Count() const override;
  engine::Result<std::int64_t> RankOf(double score) const override;
  engine::Result<LeaderboardPage> Page(std::int64_t offset, int count) const override;

  // Whether a load has completed (reads answer).
  bool Loaded() const { return loadedFlag_.load(std::memory_order_acquire); }

 private:
  using Names = std::unordered_map<UserId, std::string>;
  static void ApplyTo(OrderStatisticIndex& order, Names& names, const LeaderboardChange& change);
  // Under the unique lock: puts the built content in, with the changes
  // applied since the load began.
  void Install(OrderStatisticIndex&& order, Names&& names);
  engine::Result<bool> NotReady() const;

  std::mutex loadMutex_;  // one load at a time
  mutable std::shared_mutex mutex_;
  bool loaded_ = false;     // reads fail until the first load completes
  bool buffering_ = false;  // a load is running: changes are kept for it
  std::vector<LeaderboardChange> pending_;
  std::atomic<bool> loadedFlag_{false};
  OrderStatisticIndex order_;
  Names names_;
};

}  // namespace server
