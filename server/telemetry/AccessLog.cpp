/*
 * Appends request lines to a file that can be swapped while requests are being logged. Open, Close
 * and Write share one mutex around the file handle, while the enabled flag is an atomic that can
 * be read without it.
 */
#include "server/telemetry/AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace server::ops {

AccessLog& AccessLog::Get() {
  static AccessLog log;
  return log;
}

engine::Result<bool> AccessLog::Open(const std::filesystem::path& path) {
  using R = engine::Result<bool>;
  if (path.empty()) {
    Close();
    return R::Ok(false);
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return R::Error("cannot open the access log " + path.string() + ": " + std::strerror(errno));
  std::FILE* file = fdopen(fd, "a");
  if (!file) {
    // A failed fdopen leaves the descriptor with the caller, so it has to be closed here.
    close(fd);
    return R::Error("cannot open the access log " + path.string());
  }
  // A line at a time: a crash loses no line, a tail shows each at once.
  setvbuf(file, nullptr, _IOLBF, 4096);
  std::lock_guard lock(mutex_);
  // The new file is already open at this point, so the early error returns leave the old one in
  // use.
  if (file_) std::fclose(file_);
  file_ = file;
  enabled_.store(true, std::memory_order_relaxed);
  return R::Ok(true);
}

void AccessLog::Close() {
  std::lock_guard lock(mutex_);
  enabled_.store(false, std::memory_order_relaxed);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void AccessLog::Write(std::string_view client, std::string_view endpoint, std::string_view answerClass,
                      double seconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::lock_guard lock(mutex_);
  // Close may have run since the caller looked at enabled(), so the handle is checked again under
  // the lock.
  if (!file_) return;
  // The views need not end in a null, hence the explicit lengths. 0.000412 seconds prints as
  // 0.412ms.
  std::fprintf(file_, "%s.%03dZ %.*s %.*s %.*s %.3fms\n", stamp, ms, static_cast<int>(client.size()), client.data(),
               static_cast<int>(endpoint.size()), endpoint.data(), static_cast<int>(answerClass.size()),
               answerClass.data(), seconds * 1000.0);
}

}  // namespace server::ops
