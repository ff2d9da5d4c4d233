/*
 * Counts the user-space instructions of the thread that constructs the object, through a Linux
 * perf event descriptor. Counting starts at the open and is never reset here, so a stretch of work
 * costs the difference of two Read calls.
 */
#include "engine/app/InstructionCounter.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace engine {

InstructionCounter::InstructionCounter() {
  perf_event_attr attr{};
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_HARDWARE;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.exclude_kernel = 1;  // what paranoid level 2 allows, and the game's own work only
  attr.exclude_hv = 1;
  fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0 /* this thread */, -1 /* any CPU */, -1, 0));
  if (fd_ >= 0) return;
  // Saved at once, since the string and file work below may overwrite errno before strerror needs
  // it.
  const int error = errno;
  std::string reason;
  switch (error) {
    case ENOENT:
    case EOPNOTSUPP:
      reason = "this CPU offers the kernel no instruction counter (a virtual machine without one?)";
      break;
    case EACCES:
    case EPERM: {
      reason = "the kernel does not allow it";
      std::ifstream paranoid("/proc/sys/kernel/perf_event_paranoid");
      int level = 0;
      if (paranoid >> level) reason += " (kernel.perf_event_paranoid = " + std::to_string(level) + ", or a seccomp policy)";
      break;
    }
    case ENOSYS: reason = "the kernel has no performance events"; break;
    default: reason = "the kernel refused"; break;
  }
  why_ = reason + ": perf_event_open: " + std::strerror(error);
}

InstructionCounter::~InstructionCounter() {
  if (fd_ >= 0) close(fd_);
}

std::uint64_t InstructionCounter::Read() const {
  std::uint64_t value = 0;
  // With read_format left at 0 the kernel returns one 64-bit total; any other length gives 0, as
  // does a counter that never opened.
  if (fd_ < 0 || read(fd_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return 0;
  return value;
}

}  // namespace engine
