#include "server/http/SharedRateLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "server/ServerLog.h"

namespace server {
namespace {

// KEYS: the bucket. ARGV: now (ms), refill per second, burst, tokens given
// back, tokens wanted.
// Returns {granted, first, wait}: the tokens granted (at least 1, at most
// wanted), or 0 when limited, then 1 when limited for the first time since
// allowed, and the milliseconds until the next whole token.
const redis::Script& LeaseScript() {
  static const redis::Script script(R"lua(
local now, rate, burst = tonumber(ARGV[1]), tonumber(ARGV[2]), tonumber(ARGV[3])
local back, want = tonumber(ARGV[4]), tonumber(ARGV[5])
local b = redis.call('HMGET', KEYS[1], 'tokens', 'last', 'limited')
local tokens, last, limited = tonumber(b[1]), tonumber(b[2]), b[3] == '1'
if not tokens then tokens, last, limited = burst, now, false end
tokens = math.min(burst, tokens + math.max(0, now - last) * rate / 1000 + back)
last = math.max(last, now)
local granted = 0
if tokens >= 1 then
  granted = math.max(1, math.min(want, math.floor(tokens)))
  tokens = tokens - granted
  limited = false
end
local first, wait = 0, 0
if granted == 0 then
  if not limited then first = 1 end
  limited = true
  wait = math.ceil((1 - tokens) * 1000 / rate)
end
redis.call('HSET', KEYS[1], 'tokens', string.format('%.6f', tokens), 'last', string.format('%.0f', last),
           'limited', limited and '1' or '0')
redis.call('PEXPIRE', KEYS[1], math.ceil(burst / rate * 1000) + 1000)
return {granted, first, wait}
)lua");
  return script;
}

std::string Number(double value) {
  char text[32];
  // 17 significant digits bring a double back unchanged from text.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

SharedRateLimiter::SharedRateLimiter(redis::Pool& pool, std::string prefix, double perSecond, double burst,
                                     std::size_t maxTracked)
    : RateLimiter(perSecond, burst, maxTracked),
      pool_(pool),
      prefix_(std::move(prefix)),
      maxLease_(std::max(1, static_cast<int>(std::floor(burst / 10)))),
      leaseMs_(perSecond > 0 ? static_cast<Millis>(std::floor(burst / perSecond * 100)) : 0),
      maxPerShard_(std::max<std::size_t>(1, maxTracked / kShards)) {}

RateLimiter::Verdict SharedRateLimiter::Take(std::string_view address, Millis nowMs) {
  if (perSecond() <= 0) return Verdict::kAllowed;
  Shard& shard = shards_[std::hash<std::string_view>{}(address) % kShards];
  int back = 0;
  int want = 1;
  {
    std::lock_guard lock(shard.mutex);
    auto it = shard.leases.find(std::string(address));
    if (it == shard.leases.end()) {
      if (shard.leases.size() >= maxPerShard_) {
        // Leases past their time only hold tokens to give back; dropping
        // them makes those clients' limits stricter for a moment, never looser.
        std::erase_if(shard.leases, [&](const auto& kv) { 
          return kv.second.until <= nowMs && kv.second.refusedUntil <= nowMs;
        });
        if (shard.leases.size() >= maxPerShard_) shard.leases.clear();
      }
      it = shard.leases.emplace(std::string(address), Lease{}).first;
    }
    Lease& lease = it->second;
    // Refused a moment ago and no token since: no need to ask again (unless
    // the clock went back, which would stretch the moment).
    if (nowMs < lease.refusedUntil && lease.refusedUntil - nowMs <= leaseMs_) return Verdict::kLimited;
    // A clock that went back leaves the lease as it is (spent by its time).
    if (lease.tokens > 0 && nowMs < lease.until) {
      --lease.tokens;
      return Verdict::kAllowed;
    }
    if (lease.tokens > 0) {
      // Left over: this client needs less of a lease here.
      back = std::exchange(lease.tokens, 0);
      lease.size = std::max(1, lease.size / 2);
    } else if (nowMs < lease.until) {
      // Spent within its time: a busy client, a larger lease next.
      lease.size = std::min(maxLease_, lease.size * 2);
    }
    want = lease.size;
  }
  auto reply = LeaseScript().Run(pool_, {prefix_ + ":rate:" + std::string(address)},
                                 {std::to_string(nowMs), Number(perSecond()), Number(burst()), std::to_string(back),
                                  std::to_string(want)});
  const auto good = [](const redis::Reply& r) {
    return r.type == redis::Reply::Type::kArray && r.elements.size() == 3 &&
           std::all_of(r.elements.begin(), r.elements.end(),
                       [](const redis::Reply& e) { return e.type == redis::Reply::Type::kInteger; });
  };
  if (!reply || !good(reply.value())) {
    if (!local_.exchange(true)) {
      LogWarning("rate limit: Redis cannot be reached, each instance limits on its own meanwhile");
    }
    return RateLimiter::Take(address, nowMs);
  }
  if (local_.exchange(false)) LogInfo("rate limit: shared again");
  const long long granted = reply.value().elements[0].integer;
  std::lock_guard lock(shard.mutex);
  if (granted <= 0) {
    // Refused here until the bucket holds a token again, at most for a
    // lease's time (another instance may give tokens back sooner); a
    // client flooding the instances costs Redis about one call per token.
    const Millis wait = std::clamp<Millis>(reply.value().elements[2].integer, 0, leaseMs_);
    shard.leases[std::string(address)].refusedUntil = nowMs + wait;
    return reply.value().elements[1].integer == 1 ? Verdict::kLimitedFirst : Verdict::kLimited;
  }
  // Another thread may have leased for the same client meanwhile: both
  // leases are this instance's to spend.
  Lease& lease = shard.leases[std::string(address)];
  lease.tokens += static_cast<int>(granted - 1);
  lease.until = nowMs + leaseMs_;
  return Verdict::kAllowed;
}

}  // namespace server
