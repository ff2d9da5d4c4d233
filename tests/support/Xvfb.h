// An X server of its own for tests that need a real window and real input:
// Xvfb on a free display number (-displayfd), local sockets only, stopped
// when the object goes away. display() is empty when none could start.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class Xvfb {
 public:
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
