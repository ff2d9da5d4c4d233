/*
 * Filters each message by level, then hands it to the installed sink or, without one, prints it to
 * stderr. The settings live in function-local statics, so they are initialised on first use, even
 * during static initialisation elsewhere.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
std::string& Prefix() {
  static std::string prefix = "engine";
  return prefix;
}
bool& Verbose() {
  static bool verbose = false;
  return verbose;
}
}  // namespace

void Log(LogLevel level, std::string_view message) {
  // Runs before the sink is consulted, so a captured log also lacks info lines unless verbose is
  // on.
  if (level == LogLevel::kInfo && !Verbose()) return;
  if (Sink()) {
    Sink()(level, message);
    return;
  }
  const char* tag = level == LogLevel::kError ? "error" : level == LogLevel::kWarning ? "warning" : "info";
  // A string_view need not end in a null character, hence the explicit length.
  std::fprintf(stderr, "%s: %s: %.*s\n", Prefix().c_str(), tag, static_cast<int>(message.size()), message.data());
}

LogSink SetLogSink(LogSink sink) { return std::exchange(Sink(), std::move(sink)); }

void SetLogPrefix(std::string prefix) { Prefix() = std::move(prefix); }
const std::string& LogPrefix() { return Prefix(); }

void SetVerboseLog(bool verbose) { Verbose() = verbose; }

}  // namespace engine
