// The rate limit of several server instances: the same token bucket per
// client address as RateLimiter, kept in Redis and taken by one script, so
// a client that spreads its requests over the instances has one budget.
// Buckets expire once they would be full again, so Redis keeps only the
// recently active addresses and nothing that needs rebuilding.
//
// While Redis cannot be reached each instance falls back to its own
// buckets (the limit then holds per instance), and logs the switch both
// ways once.
#pragma once

#include <atomic>
#include <string>

#include "server/http/RateLimiter.h"
#include "server/redis/RedisClient.h"

namespace server {

class SharedRateLimiter final : public RateLimiter {
 public:
  SharedRateLimiter(redis::Pool& pool, std::string prefix, double perSecond, double burst);
  Verdict Take(std::string_view address, Millis nowMs) override;

 private:
  redis::Pool& pool_;
  std::string prefix_;
  std::atomic<bool> local_{false};
};

}  // namespace server
