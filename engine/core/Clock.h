// The local wall clock, for the few dates the game records. Replaceable so
// tests can set the date; game logic otherwise reads only Time.
#pragma once

#include <cstdint>

#include "engine/core/DateTime.h"

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // The device's local date and time.
  virtual DateTime Now() const = 0;
  // Unix time in milliseconds (UTC), for what is sent to the score server.
  virtual std::int64_t UnixMs() const;
};

class SystemClock final : public Clock {
 public:
  DateTime Now() const override;
};

// A clock that shows whatever a test sets.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime now = DateTime(2026, 1, 1)) : now_(now) {}
  DateTime Now() const override { return now_; }
  // The set date and time read as UTC.
  std::int64_t UnixMs() const override {
    return (now_.Ticks() - DateTime(1970, 1, 1).Ticks()) / (DateTime::kTicksPerSecond / 1000);
  }
  void Set(DateTime now) { now_ = now; }
  void Advance(double seconds) { now_ = now_.AddSeconds(seconds); }

 private:
  DateTime now_;
};

}  // namespace engine
