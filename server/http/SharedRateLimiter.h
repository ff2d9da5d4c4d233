// The rate limit of several server instances: the same token bucket per
// client address as RateLimiter, kept in Redis, so a client that spreads
// its requests over the instances has one budget.
//
// An instance does not go to Redis for every request: it takes a lease of
// a few tokens of the client's bucket at once and spends them locally. A
// lease grows (doubling, from one) while the client spends it up within
// its time and shrinks when it is left over, so an occasional client costs
// one Redis call a request as before and only a busy one is served from
// leases. A refused client is refused locally until its bucket would hold
// a token again, so a flood costs Redis about one call per token too. What a lease left unspent goes back into the bucket with the
// instance's next call for that client. Both bounds keep the shared limit:
//   - a lease holds at most a tenth of the burst, so tokens stranded on an
//     instance the client left cost it little;
//   - a lease is spent within a tenth of the time the bucket takes to fill,
//     so the tokens it holds while the bucket refills add at most a tenth
//     of the burst to what the client gets at once.
// Returning tokens never makes the limit looser than a single bucket (the
// bucket is capped at its burst either way). Buckets expire in Redis once
// they would be full again, so Redis keeps only recently active addresses.
//
// While Redis cannot be reached each instance falls back to its own
// buckets (the limit then holds per instance), and logs the switch both
// ways once.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/http/RateLimiter.h"
#include "server/redis/RedisClient.h"

namespace server {

class SharedRateLimiter final : public RateLimiter {
 public:
  SharedRateLimiter(redis::Pool& pool, std::string prefix, double perSecond, double burst,
                    std::size_t maxTracked = 65536);
  Verdict Take(std::string_view address, Millis nowMs) override;

  // The largest lease and how long one may be spent.
  int maxLease() const { return maxLease_; }
  Millis leaseMs() const { return leaseMs_; }

 private:
  struct Lease {
    int tokens = 0;      // leased, not yet spent
    Millis until = 0;    // spendable before this
    int size = 1;        // what the next lease asks for
    Millis refusedUntil = 0;  // refused without asking Redis before this
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Lease> leases;
  };
  static constexpr std::size_t kShards = 16;

  redis::Pool& pool_;
  std::string prefix_;
  int maxLease_;
  Millis leaseMs_;
  std::size_t maxPerShard_;
  std::array<Shard, kShards> shards_;
  std::atomic<bool> local_{false};
};

}  // namespace server
