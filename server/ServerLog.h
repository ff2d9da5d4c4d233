// The server's log: one line per event to stderr, filtered by the configured
// level. Never given a secret, a request hash or a query with its hash:
// callers log endpoints, client addresses and outcomes only.
#pragma once

#include <string_view>

namespace server {

enum class LogLevel { kDebug, kInfo, kWarning, kError };

// "debug", "info", "warning" or "error"; false for anything else.
bool ParseLogLevel(std::string_view text, LogLevel& level);
void SetLogLevel(LogLevel level);
LogLevel CurrentLogLevel();
// Under systemd, when stderr is the journal, each line carries its syslog
// priority ("<3>" for an error) instead of a time stamp and a level word, so
// `journalctl -p warning` filters it.
void Log(LogLevel level, std::string_view message);
inline void LogDebug(std::string_view m) { Log(LogLevel::kDebug, m); }
inline void LogInfo(std::string_view m) { Log(LogLevel::kInfo, m); }
inline void LogWarning(std::string_view m) { Log(LogLevel::kWarning, m); }
inline void LogError(std::string_view m) { Log(LogLevel::kError, m); }
// At every level, as "notice" (priority 5): the start line, reloads and
// admin actions, which an operator needs whatever the level filters.
void LogNotice(std::string_view message);

}  // namespace server
