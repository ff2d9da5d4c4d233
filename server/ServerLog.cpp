#include "server/ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/stat.h>

namespace server {
namespace {
std::atomic<LogLevel> gLevel{LogLevel::kInfo};

// systemd sets JOURNAL_STREAM to "DEVICE:INODE" of the stream it connected
// to stderr. When stderr is still that stream, a "<N>" prefix gives each
// line its syslog priority and the journal adds the time itself.
bool StderrIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (!stream) return false;
  unsigned long long dev = 0, ino = 0;
  if (std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
  struct stat st {};
  if (fstat(2, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == dev && static_cast<unsigned long long>(st.st_ino) == ino;
}

// The syslog priority of each level: debug 7, info 6, warning 4, error 3.
int Priority(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug: return 7;
    case LogLevel::kInfo: return 6;
    case LogLevel::kWarning: return 4;
    case LogLevel::kError: break;
  }
  return 3;
}
}  // namespace

LogLevel CurrentLogLevel() { return gLevel.load(); }

bool ParseLogLevel(std::string_view text, LogLevel& level) {
  if (text == "debug") level = LogLevel::kDebug;
  else if (text == "info") level = LogLevel::kInfo;
  else if (text == "warning") level = LogLevel::kWarning;
  else if (text == "error") level = LogLevel::kError;
  else return false;
  return true;
}

void SetLogLevel(LogLevel level) { gLevel.store(level); }

namespace {
void Write(int priority, const char* tag, std::string_view message) {
  static const bool journal = StderrIsJournal();
  if (journal) {
    std::fprintf(stderr, "<%d>%.*s\n", priority, static_cast<int>(message.size()), message.data());
    return;
  }
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // One fprintf per line: stdio locks the stream, so lines from several
  // threads never interleave.
  std::fprintf(stderr, "%s lunadrift-server %s: %.*s\n", stamp, tag, static_cast<int>(message.size()),
               message.data());
}
}  // namespace

void Log(LogLevel level, std::string_view message) {
  if (level < gLevel.load(std::memory_order_relaxed)) return;
  const char* tag = level == LogLevel::kError     ? "error"
                    : level == LogLevel::kWarning ? "warning"
                    : level == LogLevel::kInfo    ? "info"
                                                  : "debug";
  Write(Priority(level), tag, message);
}

void LogNotice(std::string_view message) { Write(5, "notice", message); }

}  // namespace server
