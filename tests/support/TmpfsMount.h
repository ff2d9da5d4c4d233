// A small tmpfs the test mounts for itself (a disk that can fill up), removed
// afterwards. Mounting needs root (CAP_SYS_ADMIN): without it `ok()` is false
// and `reason()` says why, so the test can skip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

class TmpfsMount {
 public:
  explicit TmpfsMount(std::uint64_t bytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool ok() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Free bytes as an unprivileged writer sees them.
  std::uint64_t FreeBytes() const;

  // Fills the disk with a file until a write fails for want of space
  // (ENOSPC); `Release(n)` then frees n bytes of it again.
  void Fill();
  void Release(std::uint64_t bytes);

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace testsupport
