/*
 * Mounts a size-limited tmpfs on a temporary folder and unmounts it at the end. Fill and Release
 * share one file, "filler", growing it until the disk is full and shortening it to give space
 * back. A failed mount leaves a plain folder and a reason, so callers check ok() before filling.
 */
#include "tests/support/TmpfsMount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace testsupport {

TmpfsMount::TmpfsMount(std::uint64_t bytes) : dir_(MakeTempDir("lunadrift-tmpfs")) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    reason_ = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
  }
}

TmpfsMount::~TmpfsMount() {
  // Detaching works even while files are open, and has to come before the folder can be removed.
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::uint64_t TmpfsMount::FreeBytes() const {
  struct statvfs s {};
  if (statvfs(dir_.c_str(), &s) != 0) return 0;
  return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

void TmpfsMount::Fill() {
  const int fd = open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'x');
  // Whole blocks, then what is left byte-wise, so nothing stays free.
  for (std::size_t size : {block.size(), std::size_t{1}}) {
    // A short or failed write ends each pass. O_APPEND lets a later Fill go on after a Release.
    while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  close(fd);
}

void TmpfsMount::Release(std::uint64_t bytes) {
  const auto path = dir_ / "filler";
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return;
  // Releasing more than the file holds empties it instead of wrapping below zero.
  std::filesystem::resize_file(path, size > bytes ? size - bytes : 0, ec);
}

}  // namespace testsupport
