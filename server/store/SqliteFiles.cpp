#include "server/store/SqliteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace server::sqlite {
namespace {

constexpr mode_t kPrivate = 0600;

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
  return path.string() + suffix;
}

std::string Reason(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// Creates `path` empty with mode 0600 (the umask only ever takes bits away,
// fchmod puts back what it took). False with errno when it cannot.
bool CreatePrivate(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivate);
  if (fd < 0) return false;
  const bool ok = fchmod(fd, kPrivate) == 0 && fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

// Takes group and other bits off a file of ours that has them.
void Tighten(const std::filesystem::path& path) {
  struct stat s {};
  if (lstat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || (s.st_mode & 077) == 0) return;
  if (s.st_uid != geteuid()) return;
  chmod(path.c_str(), s.st_mode & 0700);
}

}  // namespace

std::filesystem::path CreatedMarker(const std::filesystem::path& database) {
  return database.parent_path() / ("." + database.filename().string() + ".created");
}

engine::Result<bool> PrepareDatabaseFile(const std::filesystem::path& database) {
  using R = engine::Result<bool>;
  const std::filesystem::path marker = CreatedMarker(database);
  struct stat s {};
  if (stat(database.c_str(), &s) == 0) {
    for (const char* suffix : {"", "-wal", "-shm"}) Tighten(WithSuffix(database, suffix));
    // A database from before the marker existed gets one now.
    if (access(marker.c_str(), F_OK) != 0 && errno == ENOENT && !CreatePrivate(marker) && errno != EEXIST) {
      return R::Error(Reason("cannot create", marker));
    }
    return R::Ok(true);
  }
  if (errno != ENOENT) return R::Error(Reason("cannot use", database));
  if (access(marker.c_str(), F_OK) == 0) {
    return R::Error(database.string() + " is missing, but a database was created there before (" +
                    marker.filename().string() +
                    "): restore it from a backup, or remove that file to start an empty database");
  }
  if (errno != ENOENT) return R::Error(Reason("cannot use", marker));
  // The database first, then its marker: a crash in between leaves an empty
  // database without a marker, which the next start takes up as a first.
  if (!CreatePrivate(database) && errno != EEXIST) return R::Error(Reason("cannot create", database));
  if (!CreatePrivate(marker) && errno != EEXIST) return R::Error(Reason("cannot create", marker));
  return R::Ok(true);
}

FileIdentity::FileIdentity(std::filesystem::path database)
    : files_{{database, 0, 0, false}, {WithSuffix(database, "-wal"), 0, 0, false}, {WithSuffix(database, "-shm"), 0, 0, false}} {}

void FileIdentity::Record() {
  for (Id& f : files_) {
    struct stat s {};
    f.known = stat(f.path.c_str(), &s) == 0;
    f.device = s.st_dev;
    f.inode = s.st_ino;
  }
}

std::optional<std::string> FileIdentity::Changed() const {
  for (const Id& f : files_) {
    if (!f.known) continue;
    struct stat s {};
    if (stat(f.path.c_str(), &s) != 0) {
      if (errno == ENOENT) return f.path.string() + " was deleted";
      continue;  // cannot tell (EACCES, EIO): the writes will say
    }
    if (s.st_dev != f.device || s.st_ino != f.inode) return f.path.string() + " was replaced by another file";
  }
  return std::nullopt;
}

}  // namespace server::sqlite
