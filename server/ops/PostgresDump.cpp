/*
 * Saves or replaces the whole database by running pg_dump and pg_restore as child processes. Both
 * commands first build a ConnectionFolder, which writes the connection settings and the password
 * to private files; its Run points a tool at them through the environment and hands back an exit
 * code and the first error line. A restore also opens connections of its own, before the tool to
 * look for running instances and after it to start a new rank generation. The folder has to
 * outlive each tool run, since its destructor deletes the files.
 */
#include "server/ops/PostgresDump.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/store/PostgresMigrations.h"
#include "server/store/PostgresPool.h"

extern char** environ;

namespace server::ops {
namespace {

// Names both the section in the service file and the service in Dbname; the two must match or
// libpq finds no settings.
constexpr const char* kService = "lunadrift";

// libpq's messages: the first line is the reason.
std::string FirstLine(std::string text) {
  if (const auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
  return text;
}

// A folder of mode 0700 that only this run uses, with the connection as a
// libpq service file and the password as a password file, so neither goes
// on a command line; removed with the object.
class ConnectionFolder {
 public:
  // Fails with the reason in error and leaves nothing on disk: the password and the conninfo are
  // read before the folder is made.
  static std::optional<ConnectionFolder> Make(const ServerConfig& config, std::string& error) {
    auto password = ReadPasswordFile(config.postgresPasswordFile);
    if (!password) {
      error = password.error();
      return std::nullopt;
    }
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(config.postgresConninfo.c_str(), &message);
    if (options == nullptr) {
      error = "postgres_conninfo does not read: " + std::string(message ? message : "out of memory");
      // PQconninfoParse allocates the message, so it is freed with PQfreemem once copied; it is
      // null when memory ran out.
      PQfreemem(message);
      return std::nullopt;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lunadrift-pg-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    // The folder gets mode 0700.
    if (mkdtemp(pattern.data()) == nullptr) {
      error = "cannot make a private folder in " + std::string(base && *base ? base : "/tmp") + ": " +
              std::strerror(errno);
      PQconninfoFree(options);
      return std::nullopt;
    }
    // From here the object owns the folder, and leaving the function by an exception removes it
    // too.
    ConnectionFolder folder(pattern);
    // Makes both files mode 0600 from their creation. libpq ignores a password file that group or
    // others can read.
    const mode_t old = umask(077);
    {
      // The inner block closes both streams, so their contents are written out before a tool reads
      // them.
      std::ofstream service(folder.ServiceFile());
      service << "[" << kService << "]\n";
      for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        // A keyword that the conninfo does not set has a null value; leaving it out lets libpq
        // apply its own default.
        if (o->val != nullptr && *o->val != '\0') service << o->keyword << "=" << o->val << "\n";
      }
      std::ofstream pass(folder.PasswordFile());
      // hostname:port:database:username:password, each field escaped.
      std::string escaped;
      // A password a:b\c is written as a\:b\\c. Unescaped, the colon would end the password field
      // early.
      for (char c : password.value()) {
        if (c == ':' || c == '\\') escaped += '\\';
        escaped += c;
      }
      pass << "*:*:*:*:" << escaped << "\n";
    }
    umask(old);
    PQconninfoFree(options);
    folder.password_ = password.value();
    return folder;
  }
  // Emptying the source's dir_ keeps its destructor from deleting the folder that the new object
  // now owns; returning from Make relies on this.
  ConnectionFolder(ConnectionFolder&& other) noexcept
      : dir_(std::exchange(other.dir_, {})), password_(std::move(other.password_)) {}
  ConnectionFolder& operator=(ConnectionFolder&&) = delete;
  ~ConnectionFolder() {
    if (dir_.empty()) return;
    std::error_code ec;
    // The error_code overload does not throw on a failed removal, which in a destructor would end
    // the process.
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path ServiceFile() const { return dir_ / "pg_service.conf"; }
  std::filesystem::path PasswordFile() const { return dir_ / "pgpass"; }
  std::filesystem::path ErrorsFile() const { return dir_ / "errors"; }
  // For a connection of this process's own (libpq keywords and password).
  std::string Conninfo(const ServerConfig& config) const {
    // The password goes last, quoted because it may hold spaces or quotes. The application name
    // differs from the one InstancesConnected counts.
    std::string info = "application_name=lunadrift-server-admin " + config.postgresConninfo;
    if (!password_.empty()) info += " password=" + pg::QuoteConninfoValue(password_);
    return info;
  }

  // Runs a PostgreSQL tool with the connection of this folder; its exit
  // code, and the first line it wrote to stderr in `error`.
  int Run(std::vector<std::string> argv, std::string& error) const {
    // The child gets a copy of the environment without the variables that would compete with this
    // folder: PGPASSWORD would win over the password file, and a second PGSERVICEFILE or
    // PGPASSFILE would make it unclear which one counts.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with("PGPASSWORD=") || entry.starts_with("PGPASSFILE=") ||
          entry.starts_with("PGSERVICEFILE=") || entry.starts_with("PGSERVICE=")) {
        continue;
      }
      env.emplace_back(entry);
    }
    env.push_back("PGSERVICEFILE=" + ServiceFile().string());
    env.push_back("PGPASSFILE=" + PasswordFile().string());
    // args and envp point into the strings of argv and env, so neither vector may change between
    // here and the spawn.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the exit code and stderr matter, so the listing that pg_restore --list prints is
    // dropped.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC clears the messages of an earlier run, since one folder serves several runs.
    posix_spawn_file_actions_addopen(&actions, 2, ErrorsFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // Looks the tool up in PATH and returns the error number itself rather than setting errno.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      error = std::string("cannot run ") + args[0] + ": " + std::strerror(spawned);
      return -1;
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry, status would be read before the child
    // has ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream errors(ErrorsFile());
    // A tool may write a warning and still exit with 0, so callers go by the code and not by
    // whether error is empty.
    std::getline(errors, error);
    // An exit status lies between 0 and 255, so -1 stays distinct for a tool that did not start or
    // was killed by a signal.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (error.empty()) error = std::string(args[0]) + " was killed";
    return -1;
  }

 private:
  explicit ConnectionFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::filesystem::path dir_;
  std::string password_;
};

// pg_dump and pg_restore accept a connection string as the database name. This one gives only the
// service; host, user and database come from the service file.
std::string Dbname() { return std::string("--dbname=service=") + kService; }

// The number of connections that running server instances hold to the
// database; the error when the database cannot be asked.
std::optional<long long> InstancesConnected(const std::string& conninfo, std::string& error) {
  // A failed connection or query becomes nullopt, never 0, so a restore cannot take an unreachable
  // database for an idle one.
  try {
    pqxx::connection conn(conninfo);
    pqxx::nontransaction tx(conn);
    return tx.exec1(
                 "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                 "AND application_name = 'lunadrift-server' AND pid <> pg_backend_pid()")[0]
        .as<long long>();
  } catch (const std::exception& e) {
    error = FirstLine(e.what());
    return std::nullopt;
  }
}

}  // namespace

int BackupPostgres(const ServerConfig& config, const std::filesystem::path& target, std::ostream& out,
                   std::ostream& err) {
  std::string error;
  auto folder = ConnectionFolder::Make(config, error);
  if (!folder) {
    err << "backup failed: " << error << "\n";
    return 1;
  }
  // The new file first, exclusively and private: pg_dump writes into it.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    err << "backup refused: cannot make " << target.string() << ": " << std::strerror(errno)
        << (errno == EEXIST ? " (a backup never overwrites a file)" : "") << "\n";
    return 1;
  }
  // Only the name and the mode were needed: pg_dump opens the path again and keeps the 0600 of the
  // existing file.
  close(fd);
  const int code =
      folder->Run({"pg_dump", "--format=custom", "--no-password", "--file=" + target.string(), Dbname()}, error);
  std::string listError;
  // The listing runs only after a dump that succeeded, and has its own error string so that the
  // message names the tool that failed.
  if (code != 0 || folder->Run({"pg_restore", "--list", target.string()}, listError) != 0) {
    std::error_code ec;
    // Deleting is right here because the exclusive open proved that this run made the file.
    std::filesystem::remove(target, ec);
    err << "backup failed: " << (code != 0 ? "pg_dump: " + error : "pg_restore --list: " + listError) << "\n";
    return 1;
  }
  std::error_code ec;
  out << "backed up the PostgreSQL database into " << target.string() << " ("
      << std::filesystem::file_size(target, ec) << " bytes, pg_restore reads it back)\n";
  return 0;
}

// The checks run from cheapest to most telling, and none of them changes the database. In the
// restore itself, --if-exists matters because --single-transaction stops at the first error:
// dropping an object that is not there would otherwise undo everything. With --no-owner the
// restored objects belong to the connecting user.
int RestorePostgres(const ServerConfig& config, const std::filesystem::path& backup, std::ostream& out,
                    std::ostream& err) {
  std::string error;
  auto folder = ConnectionFolder::Make(config, error);
  if (!folder) {
    err << "restore refused, nothing was changed: " << error << "\n";
    return 1;
  }
  // Reads the archive alone, without a connection, so a wrong file is refused before the database
  // is asked anything.
  if (folder->Run({"pg_restore", "--list", backup.string()}, error) != 0) {
    err << "restore refused, nothing was changed: " << backup.string() << " is no pg_dump archive (" << error
        << ")\n";
    return 1;
  }
  const auto connected = InstancesConnected(folder->Conninfo(config), error);
  if (!connected) {
    err << "restore refused, nothing was changed: " << error << "\n";
    return 1;
  }
  if (*connected > 0) {
    err << "restore refused, nothing was changed: " << *connected
        << " connections of running lunadrift-server instances to the database; stop every instance first\n";
    return 1;
  }
  // One transaction: a restore that fails part way leaves the database as
  // it was.
  if (folder->Run({"pg_restore", "--clean", "--if-exists", "--single-transaction", "--no-owner", "--no-password",
                   Dbname(), backup.string()},
                  error) != 0) {
    err << "restore failed, nothing was changed: pg_restore: " << error << "\n";
    return 1;
  }
  // The restored data is already committed here. A failure therefore returns 1 with a message of
  // its own, as "nothing was changed" would no longer be true.
  try {
    pqxx::connection conn(folder->Conninfo(config));
    pg::NewRankGeneration(conn);
  } catch (const std::exception& e) {
    err << "restored " << backup.string() << ", but could not mark the shared rank set for a rebuild: "
        << FirstLine(e.what())
        << " (run the restore again before starting the instances)\n";
    return 1;
  }
  out << "restored the PostgreSQL database from " << backup.string()
      << "; the instances rebuild the shared rank set from it before they serve ranks\n";
  return 0;
}

}  // namespace server::ops
