// ISO 8601 weeks in UTC: a week runs Monday 00:00 to the next Monday 00:00,
// and belongs to the year that holds its Thursday (so 2026-12-28 .. 2027-01-03
// is 2026-W53, and 2027-W01 starts on Monday 2027-01-04). A week is named by
// one number, year * 100 + week (202701), which orders like the weeks do;
// the text form is "2027-W01".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/Types.h"

namespace server {

inline constexpr Millis kMillisPerWeek = 7 * kMillisPerDay;

// The week holding the moment `ms`.
int WeekOf(Millis ms);
// Monday 00:00 UTC of `week`; the week ends kMillisPerWeek later.
Millis WeekStartMs(int week);
int PreviousWeek(int week);
// "2027-W01".
std::string WeekText(int week);
// The week named by exactly "YYYY-Www" (a week that exists in that year:
// W53 only in years that have one); nullopt otherwise.
std::optional<int> ParseWeek(std::string_view text);

}  // namespace server
