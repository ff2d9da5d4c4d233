// A token bucket per client address: `burst` requests at once, refilled at
// `perSecond`. Time comes from the caller (the server clock), so tests can
// run it without waiting. Thread-safe; the table is split in shards so the
// I/O threads rarely meet on one lock, and buckets that have refilled
// completely are forgotten when a shard grows large, which bounds memory
// under a flood of addresses.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Types.h"

namespace server {

class RateLimiter {
 public:
  enum class Verdict {
    kAllowed,
    kLimited,       // over the limit
    kLimitedFirst,  // over the limit, the first refusal since it was last allowed
  };

  // perSecond <= 0 allows everything.
  RateLimiter(double perSecond, double burst, std::size_t maxTracked = 65536);
  virtual ~RateLimiter() = default;
  // Overridden by a limiter whose buckets several instances share.
  virtual Verdict Take(std::string_view address, Millis nowMs);

 protected:
  double perSecond() const { return perSecond_; }
  double burst() const { return burst_; }

 private:
  struct Bucket {
    double tokens = 0;
    Millis lastMs = 0;
    bool limited = false;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };
  static constexpr std::size_t kShards = 16;
  void Sweep(Shard& shard, Millis nowMs);

  double perSecond_;
  double burst_;
  std::size_t maxPerShard_;
  std::array<Shard, kShards> shards_;
};

}  // namespace server
