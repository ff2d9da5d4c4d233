// The optional access log (`access_log` in the config): one line a request,
//   2027-01-04T00:32:25.123Z 203.0.113.5 getVersion ok 0.412ms
// time (UTC), client address, endpoint ("other" for any other path), answer
// class and the time to the answer. Never the query, a field, a hash or a
// secret. Opened with mode 0600 and appended to; a reload (SIGHUP) opens it
// again, so a rotated file is let go.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/base/Result.h"

namespace server::ops {

class AccessLog {
 public:
  static AccessLog& Get();

  // Opens `path` (empty: no access log); on failure the old file stays.
  engine::Result<bool> Open(const std::filesystem::path& path);
  void Close();
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  void Write(std::string_view client, std::string_view endpoint, std::string_view answerClass, double seconds);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::atomic<bool> enabled_{false};
};

}  // namespace server::ops
