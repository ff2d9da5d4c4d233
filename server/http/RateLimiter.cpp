/*
 * Decides for each client address whether a request may pass, by refilling its bucket for the time
 * since its last call and then spending one token. Take holds the shard's lock to the end, and
 * Sweep relies on that lock. Sweep runs only when a new address meets a full shard.
 */
#include "server/http/RateLimiter.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace server {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxTracked)
    : perSecond_(perSecond), burst_(burst), maxPerShard_(std::max<std::size_t>(1, maxTracked / kShards)) {}

RateLimiter::Verdict RateLimiter::Take(std::string_view address, Millis nowMs) {
  // Leaving here also keeps a zero rate out of the division in Sweep.
  if (perSecond_ <= 0) return Verdict::kAllowed;
  Shard& shard = shards_[std::hash<std::string_view>{}(address) % kShards];
  std::lock_guard lock(shard.mutex);
  auto it = shard.buckets.find(std::string(address));
  if (it == shard.buckets.end()) {
    if (shard.buckets.size() >= maxPerShard_) Sweep(shard, nowMs);
    it = shard.buckets.emplace(std::string(address), Bucket{burst_, nowMs, false}).first;
  }
  Bucket& b = it->second;
  // A clock that went back refills nothing.
  const Millis elapsed = std::max<Millis>(0, nowMs - b.lastMs);
  // At 2 per second, 250 ms add 0.5 token; fractions add up across calls, refused ones included.
  b.tokens = std::min(burst_, b.tokens + static_cast<double>(elapsed) * perSecond_ / 1000.0);
  // Moving this back would refill the same interval twice.
  b.lastMs = std::max(b.lastMs, nowMs);
  if (b.tokens >= 1) {
    b.tokens -= 1;
    b.limited = false;
    return Verdict::kAllowed;
  }
  const bool first = !b.limited;
  b.limited = true;
  return first ? Verdict::kLimitedFirst : Verdict::kLimited;
}

void RateLimiter::Sweep(Shard& shard, Millis nowMs) {
  // A bucket that would be full again holds nothing worth remembering.
  const double refillMs = burst_ / perSecond_ * 1000.0;
  std::erase_if(shard.buckets,
                [&](const auto& kv) { return static_cast<double>(nowMs - kv.second.lastMs) >= refillMs; });
  // Still full of active clients: forget the oldest half rather than grow.
  if (shard.buckets.size() >= maxPerShard_) {
    std::vector<Millis> times;
    times.reserve(shard.buckets.size());
    for (const auto& kv : shard.buckets) times.push_back(kv.second.lastMs);
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    // Ties with the cut go too, so at least one bucket leaves: times 10, 20, 30, 40 cut at 30 and
    // keep one.
    const Millis cut = times[times.size() / 2];
    std::erase_if(shard.buckets, [&](const auto& kv) { return kv.second.lastMs <= cut; });
  }
}

}  // namespace server
