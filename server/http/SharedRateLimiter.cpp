/*
 * Takes one token per request from a bucket stored as a Redis hash. Refill, decision and
 * write-back happen inside one Lua script, which Redis runs atomically, so two instances cannot
 * spend the same token. Take maps the script's integer to a Verdict; without such a reply it uses
 * the base class, and local_ remembers which of the two is in use.
 */
#include "server/http/SharedRateLimiter.h"

#include <cmath>
#include <cstdio>

#include "server/ServerLog.h"

namespace server {
namespace {

// KEYS: the bucket. ARGV: now (ms), refill per second, burst.
// Returns 0 allowed, 1 limited, 2 limited for the first time since allowed.
const redis::Script& TakeScript() {
  // With rate 2 and burst 10, a bucket at 0.5 tokens has 0.5 + 400 * 2 / 1000 = 1.3 after 400 ms;
  // one is taken and 0.3 stay. A `now` before `last` adds nothing and does not move `last` back,
  // so instances whose clocks differ do not refill the same time twice.
  static const redis::Script script(R"lua(
local now, rate, burst = tonumber(ARGV[1]), tonumber(ARGV[2]), tonumber(ARGV[3])
local b = redis.call('HMGET', KEYS[1], 'tokens', 'last', 'limited')
local tokens, last, limited = tonumber(b[1]), tonumber(b[2]), b[3] == '1'
if not tokens then tokens, last, limited = burst, now, false end
tokens = math.min(burst, tokens + math.max(0, now - last) * rate / 1000)
last = math.max(last, now)
local verdict = 0
if tokens >= 1 then
  tokens = tokens - 1
  limited = false
else
  if limited then verdict = 1 else verdict = 2 end
  limited = true
end
redis.call('HSET', KEYS[1], 'tokens', string.format('%.6f', tokens))
redis.call('HSET', KEYS[1], 'last', string.format('%.0f', last))
redis.call('HSET', KEYS[1], 'limited', limited and '1' or '0')
redis.call('PEXPIRE', KEYS[1], math.ceil(burst / rate * 1000) + 1000)
return verdict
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

SharedRateLimiter::SharedRateLimiter(redis::Pool& pool, std::string prefix, double perSecond, double burst)
    : RateLimiter(perSecond, burst), pool_(pool), prefix_(std::move(prefix)) {}

RateLimiter::Verdict SharedRateLimiter::Take(std::string_view address, Millis nowMs) {
  // Also keeps the script from dividing by a zero rate when it computes the expiry.
  if (perSecond() <= 0) return Verdict::kAllowed;
  auto reply = TakeScript().Run(pool_, {prefix_ + ":rate:" + std::string(address)},
                                {std::to_string(nowMs), Number(perSecond()), Number(burst())});
  if (!reply || reply.value().type != redis::Reply::Type::kInteger) {
    // exchange returns the old value, so of several threads failing together one logs.
    if (!local_.exchange(true)) {
      LogWarning("rate limit: Redis cannot be reached, each instance limits on its own meanwhile");
    }
    return RateLimiter::Take(address, nowMs);
  }
  if (local_.exchange(false)) LogInfo("rate limit: shared again");
  switch (reply.value().integer) {
    case 0: return Verdict::kAllowed;
    case 1: return Verdict::kLimited;
    default: return Verdict::kLimitedFirst;
  }
}

}  // namespace server
