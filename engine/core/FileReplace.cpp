#include "engine/core/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Beside the target, so the rename stays on one file system. The process id
// keeps two programs writing the same target apart.
std::string TempPathFor(const std::string& path) { return path + "." + std::to_string(::getpid()) + ".tmp"; }

bool Fail(std::string* why, const std::string& what) {
  if (why) *why = what + ": " + std::strerror(errno);
  return false;
}

// The target must be a regular file if it exists: renaming over a device or
// a FIFO would replace the node itself (as root, /dev/null), and over a
// folder fails anyway.
bool TargetIsReplaceable(const std::string& path, std::string* why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    return Fail(why, path);
  }
  if (S_ISREG(st.st_mode)) return true;
  if (why) *why = path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
  return false;
}

// Creates the temporary file anew: whatever a crashed run left under its
// name is removed first, and a link there is never followed.
int CreateTemp(const std::string& tmp) {
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return -1;
  int fd;
  do {
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

bool CanReplaceFile(const std::string& path, std::string* why) {
  if (path.empty()) {
    if (why) *why = "no file name";
    return false;
  }
  if (!TargetIsReplaceable(path, why)) return false;
  const std::string tmp = TempPathFor(path);
  const int fd = CreateTemp(tmp);
  if (fd < 0) return Fail(why, "cannot create a file in " + FolderOf(path));
  ::close(fd);
  ::unlink(tmp.c_str());
  return true;
}

bool ReplaceFile(const std::string& path, std::string_view data, std::string* why) {
  if (!TargetIsReplaceable(path, why)) return false;
  const std::string tmp = TempPathFor(path);
  const int fd = CreateTemp(tmp);
  if (fd < 0) return Fail(why, "cannot create a file in " + FolderOf(path));
  const auto abandon = [&](const std::string& what) {
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    return Fail(why, what);
  };
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon("cannot write " + path);
    if (n == 0) {
      errno = ENOSPC;
      return abandon("cannot write " + path);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // A late write error (a full disk behind a cache, a network file system)
  // shows up only here.
  int r;
  do {
    r = ::fdatasync(fd);
  } while (r != 0 && errno == EINTR);
  if (r != 0) return abandon("cannot write " + path);
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return Fail(why, "cannot write " + path);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return Fail(why, "cannot replace " + path);
  }
  return true;
}

}  // namespace engine
