/*
 * Holds back repeated warnings and counts them under a mutex, so concurrent callers share one
 * interval.
 */
#include "server/telemetry/LogThrottle.h"

#include "server/ServerLog.h"
#include "server/telemetry/Metrics.h"

namespace server::ops {

void LogThrottle::Warning(std::string_view message) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // With the default minute, a warning at 0 s is logged, those at 10 s and 50 s are counted, and
  // one at 70 s ends with "(and 2 more in the last 70 s)".
  if (logged_ && now - lastLogged_ < every_) {
    ++suppressed_;
    return;
  }
  std::string line = what_ + ": " + std::string(message);
  if (logged_ && suppressed_ > 0) {
    line += " (and " + std::to_string(suppressed_) + " more in the last " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - lastLogged_).count()) + " s)";
  }
  // An interval that passed with nothing left out ends the episode.
  logged_ = true;
  lastLogged_ = now;
  suppressed_ = 0;
  LogWarning(line);
}

void LogStorageTrouble(std::string_view error) {
  static LogThrottle throttle("storage");
  // Counted before the throttle, so the metric includes failures whose line is left out.
  Metrics::Get().Count(Metrics::Counter::kStorageErrors);
  throttle.Warning(error);
}

}  // namespace server::ops
