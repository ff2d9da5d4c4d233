// InstructionCounter: the instructions the calling thread retires in user
// space, from the CPU's own counter through the kernel (perf_event_open).
// Benchmarks read it for figures that a loaded machine does not blur as it
// blurs times. The kernel may refuse (perf_event_paranoid above 2, a
// container's seccomp policy, a virtual CPU without counters): then ok() is
// false and why() says what it answered.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class InstructionCounter {
 public:
  InstructionCounter();
  ~InstructionCounter();
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& why() const { return why_; }
  // Instructions counted since the counter was made; 0 when !ok().
  std::uint64_t Read() const;

 private:
  int fd_ = -1;
  std::string why_;
};

}  // namespace engine
