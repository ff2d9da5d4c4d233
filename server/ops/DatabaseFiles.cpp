/*
 * Backs up and restores the SQLite database as a file, and provides the claim that keeps a restore
 * and a running server apart. A backup copies through SQLite's backup API, so it works while the
 * server writes. A restore first takes the claim, checks the backup, prepares a copy beside the
 * database and then renames it into place. Both judge the file with CheckCopy: a backup after
 * copying, a restore before touching the database.
 */
#include "server/ops/DatabaseFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/store/Migrations.h"
#include "server/store/SqliteDb.h"

namespace server::ops {
namespace {

// Appends to the whole name instead of replacing the extension: "scores.db" with "-wal" gives
// "scores.db-wal", the name SQLite itself uses.
std::filesystem::path Beside(const std::filesystem::path& database, const char* suffix) {
  return std::filesystem::path(database.string() + suffix);
}

// "" when `path` is a whole database of a schema this server can open.
std::string CheckCopy(const std::filesystem::path& path) {
  try {
    sqlite::Connection db(path, sqlite::OpenOptions{true, false, 1000});
    sqlite::Statement& check = db.Prepare("PRAGMA integrity_check");
    // A sound database yields a single row "ok"; otherwise the rows describe the damage.
    if (!check.Step() || check.Text(0) != "ok") return path.string() + " fails its integrity check";
    // Ends the query, which would otherwise stay open on its row while the schema version is read.
    check.Reset();
    const int schema = sqlite::SchemaVersion(db);
    if (schema == 0) return path.string() + " is no Lunadrift database (no schema)";
    // An older schema passes; only one that this server does not know yet is refused.
    if (schema > sqlite::LatestSchemaVersion()) {
      return path.string() + " has schema " + std::to_string(schema) + ", newer than this server's (" +
             std::to_string(sqlite::LatestSchemaVersion()) + ")";
    }
  } catch (const sqlite::SqliteError& e) {
    return path.string() + ": " + e.what();
  }
  return {};
}

}  // namespace

// The lock belongs to the open descriptor, not to the file's existence. The kernel drops it when
// the process ends, so a .lock file left by a crash does not block the next claim.
std::optional<DatabaseClaim> DatabaseClaim::Take(const std::filesystem::path& database, std::string& error) {
  const auto path = Beside(database, ".lock");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // LOCK_NB makes this fail at once instead of waiting for the holder to stop.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = "a server runs on " + database.string() + " (it holds " + path.string() + ")";
    close(fd);
    return std::nullopt;
  }
  return DatabaseClaim(fd);
}

// Closing the descriptor releases the lock; the file itself stays.
DatabaseClaim::~DatabaseClaim() {
  if (fd_ >= 0) close(fd_);
}

int BackupSqlite(const std::filesystem::path& database, const std::filesystem::path& target, std::ostream& out,
                 std::ostream& err) {
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) {
    err << "lunadrift-server: " << target.string() << " exists already; nothing was changed\n";
    return 1;
  }
  if (!std::filesystem::exists(database, ec)) {
    err << "lunadrift-server: no database at " << database.string() << "\n";
    return 1;
  }
  // Made empty with mode 0600 first, so the copy is never readable by others.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // O_EXCL also catches a target that appeared after the exists check above, so no foreign file is
  // overwritten.
  if (fd < 0) {
    err << "lunadrift-server: cannot create " << target.string() << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  // Only the empty file was needed; SQLite opens it by name and treats a file of zero bytes as a
  // new database.
  close(fd);
  std::string error;
  try {
    sqlite::Connection from(database, sqlite::OpenOptions{true, false, 5000});
    sqlite::Connection to(target, sqlite::OpenOptions{false, true, 5000});
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup) {
      error = sqlite3_errmsg(to.handle());
    } else {
      // Steps of 256 pages: the server's writers wait only for one step, and
      // a step that meets their lock is tried again shortly after.
      int rc;
      // SQLITE_OK means that pages remain, so the loop goes straight on; busy or locked waits 10
      // ms first. SQLITE_DONE or any other code ends it.
      while ((rc = sqlite3_backup_step(backup, 256)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (rc != SQLITE_OK) sqlite3_sleep(10);
      }
      if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
      // Finish is called after a failed step too, as it frees the backup object. The step's error
      // is kept, being the first cause.
      if (sqlite3_backup_finish(backup) != SQLITE_OK && error.empty()) error = sqlite3_errmsg(to.handle());
      // One self-contained file: the copied header asks for WAL, which
      // would leave a -wal beside the copy (the server sets WAL again when
      // it opens a restored file).
      if (error.empty()) to.Exec("PRAGMA journal_mode = DELETE");
    }
  } catch (const sqlite::SqliteError& e) {
    error = e.what();
  }
  // Both connections are closed by now, so this opens the finished file afresh.
  if (error.empty()) error = CheckCopy(target);
  if (!error.empty()) {
    // The target was created by this call, so removing it takes away nothing that was there
    // before.
    std::filesystem::remove(target, ec);
    err << "lunadrift-server: backup failed, nothing kept: " << error << "\n";
    return 1;
  }
  out << "backed up " << database.string() << " to " << target.string() << " (integrity check ok)\n";
  return 0;
}

int RestoreSqlite(const std::filesystem::path& database, const std::filesystem::path& backup, std::ostream& out,
                  std::ostream& err) {
  auto fail = [&](const std::string& why) {
    err << "lunadrift-server: restore refused, nothing was changed: " << why << "\n";
    return 1;
  };
  std::string error;
  // Held until the function returns, which keeps the lock through the check, the copy and the
  // rename.
  auto claim = DatabaseClaim::Take(database, error);
  if (!claim) return fail(error + "; stop it first");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(backup, ec)) return fail("no backup file at " + backup.string());
  if (std::string bad = CheckCopy(backup); !bad.empty()) return fail(bad);
  // A -wal file may hold committed changes that are not in the main file yet; copying the main
  // file alone would lose them.
  if (std::filesystem::exists(Beside(backup, "-wal"), ec)) {
    return fail(backup.string() + " has a -wal file beside it: copy the backup with `admin backup` or sqlite3 .backup");
  }

  // The copy goes beside the database, so the rename is atomic.
  const auto folder = database.has_parent_path() ? database.parent_path() : std::filesystem::path(".");
  const auto staged = Beside(database, ".restoring");
  // Clears what an interrupted restore left behind: copy_file without options fails when its
  // target exists.
  std::filesystem::remove(staged, ec);
  std::filesystem::copy_file(backup, staged, ec);
  if (ec) return fail("cannot copy " + backup.string() + " to " + staged.string() + ": " + ec.message());
  struct stat dir {};
  const bool owned = stat(folder.c_str(), &dir) == 0;
  // Run as root, the copy would belong to root, so it takes the owner and group of the database's
  // folder. Any other user keeps the copy as its own.
  if (chmod(staged.c_str(), 0600) != 0 || (owned && geteuid() == 0 && chown(staged.c_str(), dir.st_uid, dir.st_gid) != 0)) {
    std::filesystem::remove(staged, ec);
    return fail("cannot set the owner and mode of " + staged.string() + ": " + std::strerror(errno));
  }
  const int fd = open(staged.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // The data is flushed before the rename, so that the database's name is not given to contents
    // still waiting to be written.
    fsync(fd);
    close(fd);
  }
  // The old log and index belong to the file being replaced.
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(Beside(database, suffix), ec);
  std::filesystem::rename(staged, database, ec);
  if (ec) {
    std::filesystem::remove(staged, ec);
    return fail("cannot replace " + database.string() + ": " + ec.message());
  }
  out << "restored " << database.string() << " from " << backup.string()
      << "; the server rebuilds its rank index from it at the next start\n";
  return 0;
}

}  // namespace server::ops
