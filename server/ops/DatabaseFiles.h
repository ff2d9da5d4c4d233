// The SQLite database file as an operator handles it: the server's claim on
// it while it runs, an online backup, and a restore while no server runs.
//
// The claim is an advisory lock on DATABASE.lock that the server holds for
// its lifetime: a second server on the same file refuses to start, and a
// restore refuses while a server runs. The kernel drops the lock when the
// process ends, however it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace server::ops {

class DatabaseClaim {
 public:
  // nullopt and the reason when another process holds it.
  static std::optional<DatabaseClaim> Take(const std::filesystem::path& database, std::string& error);
  DatabaseClaim(DatabaseClaim&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DatabaseClaim& operator=(DatabaseClaim&&) = delete;
  ~DatabaseClaim();

 private:
  explicit DatabaseClaim(int fd) : fd_(fd) {}
  int fd_;
};

// `admin backup FILE`: SQLite's online backup of `database` into the new
// file `target` (mode 0600; an existing file is refused), safe while the
// server runs and writes, then checked with PRAGMA integrity_check.
int BackupSqlite(const std::filesystem::path& database, const std::filesystem::path& target, std::ostream& out,
                 std::ostream& err);

// `admin restore FILE`: refused while a server runs on `database`; checks
// the backup (integrity, a schema this server can open), removes the old
// -wal and -shm (they belong to the file being replaced: applied to the
// backup they corrupt it), replaces the database in one rename, and gives it
// the folder's owner and mode 0600. The next start builds the rank index
// from the restored file.
int RestoreSqlite(const std::filesystem::path& database, const std::filesystem::path& backup, std::ostream& out,
                  std::ostream& err);

}  // namespace server::ops
