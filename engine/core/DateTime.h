// A local calendar date and time without a time zone, with tick precision
// (100 ns), counted from 0001-01-01 00:00:00 in the proleptic Gregorian calendar.
#pragma once

#include <compare>
#include <cstdint>

namespace engine {

class DateTime {
 public:
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86'400;

  constexpr DateTime() = default;  // the minimum date, 0001-01-01 00:00:00
  // Fields are checked: an impossible date gives the minimum date and ok() false.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  static constexpr DateTime FromTicks(std::int64_t ticks) { DateTime d; d.ticks_ = ticks; return d; }
  static constexpr DateTime Min() { return DateTime(); }

  constexpr std::int64_t Ticks() const { return ticks_; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>((ticks_ / (kTicksPerSecond * 3600)) % 24); }
  int Minute() const { return static_cast<int>((ticks_ / (kTicksPerSecond * 60)) % 60); }
  int Second() const { return static_cast<int>((ticks_ / kTicksPerSecond) % 60); }

  // Fractional days from `earlier` to this date (negative when this is earlier).
  double DaysSince(const DateTime& earlier) const {
    return static_cast<double>(ticks_ - earlier.ticks_) / static_cast<double>(kTicksPerDay);
  }
  DateTime AddSeconds(double seconds) const {
    return FromTicks(ticks_ + static_cast<std::int64_t>(seconds * kTicksPerSecond));
  }

  static bool IsValid(int year, int month, int day, int hour, int minute, int second);

  constexpr auto operator<=>(const DateTime&) const = default;

 private:
  std::int64_t ticks_ = 0;
};

}  // namespace engine
