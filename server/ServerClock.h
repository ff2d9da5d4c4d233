// The server's clock, for the time rules (7 days between renames, 24 hours
// between exports and for an export code, treat-code end dates) and the rate
// limiter. Normally the system clock; a deployment test or the test suite
// points `clock_file` at a file holding Unix milliseconds, and the server
// reads the time from it, so days can pass without waiting.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/base/Result.h"
#include "server/Types.h"

namespace server {

class ServerClock {
 public:
  virtual ~ServerClock() = default;
  // Unix time in milliseconds.
  virtual Millis NowMs() const = 0;
};

class SystemServerClock final : public ServerClock {
 public:
  Millis NowMs() const override;
};

// Reads the file on every call; when it cannot be read or parsed, keeps the
// last time it read (the first read must succeed).
class FileServerClock final : public ServerClock {
 public:
  static engine::Result<std::unique_ptr<FileServerClock>> Open(const std::filesystem::path& path);
  Millis NowMs() const override;

 private:
  explicit FileServerClock(std::filesystem::path path, Millis first) : path_(std::move(path)), last_(first) {}
  std::filesystem::path path_;
  mutable std::atomic<Millis> last_;
};

// The system clock, or the file clock when `clockFile` is set.
engine::Result<std::unique_ptr<ServerClock>> MakeServerClock(const std::filesystem::path& clockFile);

// The clock file's content: Unix milliseconds, white space around allowed.
std::optional<Millis> ReadClockFile(const std::filesystem::path& path);

}  // namespace server
