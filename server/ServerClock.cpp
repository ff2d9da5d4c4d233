/*
 * Supplies the current Unix time in milliseconds, from the system clock or from a file.
 * MakeServerClock picks the source; for a file, Open must read a valid time first, so NowMs has a
 * value to fall back on from then on.
 */
#include "server/ServerClock.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "protocol/TextForms.h"

namespace server {

Millis SystemServerClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A missing file, text that does not parse and a negative number all give nullopt; callers cannot
// tell them apart.
std::optional<Millis> ReadClockFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  const auto value = protocol::ParseServerInteger(text.str());
  if (!value || *value < 0) return std::nullopt;
  return static_cast<Millis>(*value);
}

engine::Result<std::unique_ptr<FileServerClock>> FileServerClock::Open(const std::filesystem::path& path) {
  using R = engine::Result<std::unique_ptr<FileServerClock>>;
  const auto first = ReadClockFile(path);
  if (!first) return R::Error("clock file " + path.string() + " does not hold Unix milliseconds");
  return R::Ok(std::unique_ptr<FileServerClock>(new FileServerClock(path, *first)));
}

Millis FileServerClock::NowMs() const {
  // A failed read leaves last_ alone, so time stands still instead of jumping to zero.
  if (const auto now = ReadClockFile(path_)) last_.store(*now);
  return last_.load();
}

engine::Result<std::unique_ptr<ServerClock>> MakeServerClock(const std::filesystem::path& clockFile) {
  using R = engine::Result<std::unique_ptr<ServerClock>>;
  if (clockFile.empty()) return R::Ok(std::make_unique<SystemServerClock>());
  auto clock = FileServerClock::Open(clockFile);
  if (!clock) return R::Error(clock.error());
  return R::Ok(std::move(clock).value());
}

}  // namespace server
