// A warning that can repeat many times a second (a store that is down, seen
// by every request): the first is logged at once, then at most one line per
// interval says how many more there were and the latest reason. A quiet
// interval ends the episode, so the next trouble is logged at once again.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace server::ops {

class LogThrottle {
 public:
  explicit LogThrottle(std::string what, std::chrono::steady_clock::duration every = std::chrono::minutes(1))
      : what_(std::move(what)), every_(every) {}
  // Any thread.
  void Warning(std::string_view message);

 private:
  std::string what_;
  std::chrono::steady_clock::duration every_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastLogged_{};
  std::uint64_t suppressed_ = 0;
  bool logged_ = false;
};

// Storage failures of the request path and of the admin follower.
void LogStorageTrouble(std::string_view error);

}  // namespace server::ops
