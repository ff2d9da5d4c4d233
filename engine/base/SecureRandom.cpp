#include "engine/base/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace engine::crypto {

bool FillSecureRandom(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // Blocks only until the kernel pool is first seeded; short reads and
    // signal interruptions are retried.
    const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace engine::crypto
