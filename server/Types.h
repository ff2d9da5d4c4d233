// The plain values every part of the server speaks in: ids of the store's
// rows and the server's time. Kept apart from the store's interface so that
// the clock, the rate limiter and the rank index need nothing else of it.
#pragma once

#include <cstdint>

namespace server {

using UserId = std::int64_t;
using EntryId = std::int64_t;
// Unix time in milliseconds (the server's clock, UTC).
using Millis = std::int64_t;

inline constexpr Millis kMillisPerHour = 3'600'000;
inline constexpr Millis kMillisPerDay = 24 * kMillisPerHour;

}  // namespace server
