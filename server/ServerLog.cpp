/*
 * Writes log lines to stderr with a UTC time stamp and a level tag, dropping those below a
 * process-wide level. SetLogLevel may run while other threads call Log, because the level is
 * atomic.
 */
#include "server/ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace server {
namespace {
std::atomic<LogLevel> gLevel{LogLevel::kInfo};
}

bool ParseLogLevel(std::string_view text, LogLevel& level) {
  if (text == "debug") level = LogLevel::kDebug;
  else if (text == "info") level = LogLevel::kInfo;
  else if (text == "warning") level = LogLevel::kWarning;
  else if (text == "error") level = LogLevel::kError;
  else return false;
  return true;
}

void SetLogLevel(LogLevel level) { gLevel.store(level); }

void Log(LogLevel level, std::string_view message) {
  // Depends on LogLevel being declared from least to most severe. Relaxed order is enough, as the
  // level guards no other data.
  if (level < gLevel.load(std::memory_order_relaxed)) return;
  const char* tag = level == LogLevel::kError     ? "error"
                    : level == LogLevel::kWarning ? "warning"
                    : level == LogLevel::kInfo    ? "info"
                                                  : "debug";
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // gmtime_r fills the caller's own buffer, where gmtime would share a static one between threads.
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // One fprintf per line: stdio locks the stream, so lines from several
  // threads never interleave.
  std::fprintf(stderr, "%s lunadrift-server %s: %.*s\n", stamp, tag, static_cast<int>(message.size()),
               message.data());
}

}  // namespace server
