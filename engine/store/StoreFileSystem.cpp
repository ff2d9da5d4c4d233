#include "engine/store/StoreFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

// Closes a descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a late write error
  // can show up only here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool FsyncRetrying(int fd, bool dataOnly) {
  int r;
  do {
    r = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

const char* Describe(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk: return "was read";
    case ReadStatus::kMissing: return "is missing";
    case ReadStatus::kError: return "cannot be read";
    case ReadStatus::kNotAFile: return "is not a regular file";
    case ReadStatus::kTooLarge: return "is too large to be a preference file";
  }
  return "cannot be read";
}

bool PosixStoreFileSystem::CreateFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

ReadResult PosixStoreFileSystem::ReadFile(const std::string& path) {
  ReadResult result;
  result.status = ReadStatus::kError;
  // Looked at before opening, so a FIFO or a device is never opened (opening
  // some devices has effects of its own); checked again on the descriptor in
  // case the name was swapped in between. O_NONBLOCK keeps even that open
  // from waiting for a FIFO's writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    result.status = errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kError;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.status = ReadStatus::kNotAFile;
    return result;
  }
  Fd fd(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    result.status = errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kError;
    return result;
  }
  if (::fstat(fd.get(), &st) != 0) return result;
  if (!S_ISREG(st.st_mode)) {
    result.status = ReadStatus::kNotAFile;
    return result;
  }
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > kMaxReadBytes) {
    result.status = ReadStatus::kTooLarge;
    return result;
  }
  result.data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.data.clear();
      return result;
    }
    if (n == 0) break;
    // The file may grow while it is read: the limit holds for what is read.
    if (result.data.size() + static_cast<std::size_t>(n) > kMaxReadBytes) {
      result.data.clear();
      result.status = ReadStatus::kTooLarge;
      return result;
    }
    result.data.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = ReadStatus::kOk;
  return result;
}

bool PosixStoreFileSystem::WriteFile(const std::string& path, std::string_view data) {
  // A new file every time: O_EXCL | O_NOFOLLOW never opens what was left
  // under the name (opening a FIFO to write would wait for a reader forever,
  // and a symbolic link would send the data elsewhere).
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  Fd fd(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return false;
  while (!data.empty()) {
    const ssize_t n = ::write(fd.get(), data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return fd.Close();
}

bool PosixStoreFileSystem::SyncFile(const std::string& path) {
  // fdatasync: the contents and the size, which is all a reader needs; the
  // timestamps can wait.
  Fd fd(OpenRetrying(path.c_str(), O_RDONLY));
  return fd.get() >= 0 && FsyncRetrying(fd.get(), true) && fd.Close();
}

bool PosixStoreFileSystem::RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool PosixStoreFileSystem::LinkFile(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0;
}

bool PosixStoreFileSystem::RenameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixStoreFileSystem::SyncFolder(const std::string& path) {
  Fd fd(OpenRetrying(path.c_str(), O_RDONLY | O_DIRECTORY));
  return fd.get() >= 0 && FsyncRetrying(fd.get(), false) && fd.Close();
}

}  // namespace engine
