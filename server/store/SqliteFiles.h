// The files of the SQLite database on disk, guarded against what SQLite
// does not check: who may read them, a database that has gone missing, and
// a path that no longer names the file the server has open.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/base/Result.h"

namespace server::sqlite {

// Beside "scores.db", a file ".scores.db.created" made with the database
// (hidden, so that removing "scores.db*" leaves it). It
// is how a start tells a first start (make the database) from a database
// that existed and is gone (an unmounted disk, a deleted file: refuse, since
// serving an empty leaderboard would hide it and bury the old one).
std::filesystem::path CreatedMarker(const std::filesystem::path& database);

// Before SQLite opens `database`: makes it (mode 0600, whatever the umask,
// with its marker) when this is the first start, and refuses when the
// marker says it existed. Tightens the database, -wal and -shm files of an
// existing database to 0600 (SQLite gives -wal and -shm the database's
// mode). Never creates or changes folders: a missing folder may be a disk
// that is not mounted yet.
engine::Result<bool> PrepareDatabaseFile(const std::filesystem::path& database);

// The database, -wal and -shm files the connection has open (device and
// inode), so that a path which no longer names them (the file deleted or
// replaced under the running server) is noticed before the next change is
// acknowledged into a file nobody will read.
class FileIdentity {
 public:
  explicit FileIdentity(std::filesystem::path database);
  // Takes the files the paths name now (right after opening).
  void Record();
  // The first of the files whose path names another file or none, with what
  // happened to it; nullopt while all are in place.
  std::optional<std::string> Changed() const;

 private:
  struct Id {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
  };
  Id files_[3];
};

}  // namespace server::sqlite
