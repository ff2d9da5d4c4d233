// Plain TCP listeners on 127.0.0.1 at a port the system picks.
#pragma once

#include <cstdint>

namespace testsupport {

class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 16);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }
  void Close();

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A port that was free a moment ago and has no listener now.
std::uint16_t ClosedLoopbackPort();

}  // namespace testsupport
