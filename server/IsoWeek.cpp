/*
 * Converts between millisecond times, ISO week numbers and their text form, using integer
 * arithmetic on days since 1970. A time becomes a day, the day moves to the Thursday of its week,
 * and that Thursday's year and position name the week. WeekStartMs goes the other way, from 4
 * January. The functions share no state.
 */
#include "server/IsoWeek.h"

#include <cstdint>
#include <cstdio>

namespace server {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that a leap day comes last: 1970-01-01 becomes day 306 of year
  // 1969 and gives 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t YearOfDay(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// 0 for Monday .. 6 for Sunday (1970-01-01 was a Thursday).
std::int64_t Weekday(std::int64_t day) { return ((day + 3) % 7 + 7) % 7; }

int WeekOfDay(std::int64_t day) {
  // Friday 2027-01-01 moves to Thursday 2026-12-31, 364 days after 1 January, and 364 / 7 + 1 = 53
  // gives 202653.
  const std::int64_t thursday = day - Weekday(day) + 3;
  const std::int64_t year = YearOfDay(thursday);
  const std::int64_t week = (thursday - DaysFromCivil(year, 1, 1)) / 7 + 1;
  return static_cast<int>(year * 100 + week);
}

// Plain division rounds toward zero and would put -1 ms on day 0; this puts it on day -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

int WeekOf(Millis ms) { return WeekOfDay(FloorDiv(ms, kMillisPerDay)); }

Millis WeekStartMs(int week) {
  const std::int64_t year = week / 100;
  const std::int64_t jan4 = DaysFromCivil(year, 1, 4);  // always in week 1
  const std::int64_t firstMonday = jan4 - Weekday(jan4);
  return (firstMonday + 7 * static_cast<std::int64_t>(week % 100 - 1)) * kMillisPerDay;
}

// Steps back by a day because 202701 - 1 would be 202700, which is no week.
int PreviousWeek(int week) { return WeekOf(WeekStartMs(week) - kMillisPerDay); }

std::string WeekText(int week) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-W%02d", week / 100, week % 100);
  return text;
}

std::optional<int> ParseWeek(std::string_view text) {
  if (text.size() != 8 || text[4] != '-' || text[5] != 'W') return std::nullopt;
  int year = 0;
  int week = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == 4 || i == 5) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int& into = i < 4 ? year : week;
    into = into * 10 + (text[i] - '0');
  }
  if (year < 1970 || week < 1) return std::nullopt;
  // 28 December is always in the year's last week.
  const int last = WeekOfDay(DaysFromCivil(year, 12, 28)) % 100;
  // Refuses 2025-W53, for example, as 2025 ends with week 52.
  if (week > last) return std::nullopt;
  return year * 100 + week;
}

}  // namespace server
