#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
bool& Verbose() {
  static bool verbose = false;
  return verbose;
}
}  // namespace

void Log(LogLevel level, std::string_view message) {
  if (level == LogLevel::kInfo && !Verbose()) return;
  if (Sink()) {
    Sink()(level, message);
    return;
  }
  const char* tag = level == LogLevel::kError ? "error" : level == LogLevel::kWarning ? "warning" : "info";
  std::fprintf(stderr, "lunadrift: %s: %.*s\n", tag, static_cast<int>(message.size()), message.data());
}

LogSink SetLogSink(LogSink sink) { return std::exchange(Sink(), std::move(sink)); }

void SetVerboseLog(bool verbose) { Verbose() = verbose; }

}  // namespace engine
