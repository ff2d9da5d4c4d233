// Diagnostic log: one line per call, to stderr as "<prefix>: <level>: <text>",
// optionally captured by tests. The prefix is the program's name, which the
// app sets from its description (AppDescription::logPrefix).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { kInfo, kWarning, kError };

void Log(LogLevel level, std::string_view message);
inline void LogInfo(std::string_view m) { Log(LogLevel::kInfo, m); }
inline void LogWarning(std::string_view m) { Log(LogLevel::kWarning, m); }
inline void LogError(std::string_view m) { Log(LogLevel::kError, m); }

// Replaces the sink (nullptr restores stderr). Returns the previous sink.
using LogSink = std::function<void(LogLevel, std::string_view)>;
LogSink SetLogSink(LogSink sink);

// The name every stderr line starts with.
void SetLogPrefix(std::string prefix);
const std::string& LogPrefix();

// Info lines are dropped unless verbose logging is on (off by default, so a
// normal run writes nothing but warnings and errors).
void SetVerboseLog(bool verbose);

}  // namespace engine
