/*
 * Runs initdb and then the postgres binary as child processes, and polls with real logins until
 * the server takes connections. The first Start goes through Initialize, which fills the temporary
 * folder with the password, the log, the data and the settings; a Start after a Stop reuses them
 * all. The destructor stops a running server before it deletes the folder under it. The children's
 * output and the class's own error messages share postgres.log, which log() reads back.
 */
#include "tests/support/PostgresServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace testsupport {
namespace {

const std::string kBin = "/usr/lib/postgresql/15/bin/";
constexpr const char* kSocketPort = "5432";  // names the socket file; no TCP port is opened

std::string RandomPassword() {
  std::random_device device;
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string password;
  // sizeof counts the terminating zero, so one is taken off and the index stays within 0 to 61.
  // Letters and digits alone need no quoting in a libpq connection string.
  for (int i = 0; i < 24; ++i) password += kAlphabet[device() % (sizeof kAlphabet - 1)];
  return password;
}

}  // namespace

PostgresServer::PostgresServer() : PostgresServer(Options{}) {}

PostgresServer::PostgresServer(Options options) : options_(options), dir_(MakeTempDir("lunadrift-pg")) {}

PostgresServer::~PostgresServer() {
  if (running_) Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PostgresServer::log() const { return ReadText(dir_ / "postgres.log"); }

// libpq takes a host that begins with a slash as the folder of a Unix socket, and the port then
// only selects the socket file in it.
std::string PostgresServer::conninfo() const {
  return "host=" + dir_.string() + " port=" + kSocketPort + " dbname=lunadrift user=lunadrift";
}

std::string PostgresServer::FullConninfo(const std::string& database) const {
  return "host=" + dir_.string() + " port=" + kSocketPort + " dbname=" + database +
         " user=lunadrift password=" + password_;
}

bool PostgresServer::Initialize() {
  std::string error;
  as_ = ServiceAccount(error);
  std::ofstream(dir_ / "postgres.log") << "";
  if (!error.empty()) {
    std::ofstream(dir_ / "postgres.log", std::ios::app) << error << "\n";
    return false;
  }
  password_ = RandomPassword();
  {
    // The inner block closes the stream, so the password is on file before initdb reads it.
    std::ofstream out(passwordFile());
    out << password_ << "\n";
  }
  std::filesystem::permissions(passwordFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  if (as_) {
    // The cluster's user owns the folder (its data and socket) and reads
    // the password once, for initdb.
    if (chown(dir_.c_str(), as_->uid, as_->gid) != 0 || chown(passwordFile().c_str(), as_->uid, as_->gid) != 0 ||
        chown((dir_ / "postgres.log").c_str(), as_->uid, as_->gid) != 0) {
      return false;
    }
  }
  const int code = RunChild({kBin + "initdb", "-D", (dir_ / "data").string(), "-U", "lunadrift",
                             "--auth=scram-sha-256", "--pwfile=" + passwordFile().string(), "-E", "UTF8",
                             "--locale=C", "--no-sync"},
                            dir_ / "postgres.log", as_);
  if (code != 0) return false;
  // Appended after initdb's own settings: PostgreSQL uses the last value given for a name, so
  // these lines win.
  std::ofstream conf(dir_ / "data" / "postgresql.conf", std::ios::app);
  conf << "listen_addresses = ''\n"
       << "unix_socket_directories = '" << dir_.string() << "'\n"
       << "port = " << kSocketPort << "\n"
       << "max_connections = " << options_.maxConnections << "\n"
       << "shared_buffers = 32MB\n";
  if (!options_.durable) conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
  initialized_ = true;
  return true;
}

bool PostgresServer::Start() {
  if (running_) return true;
  // Read before Initialize sets initialized_, because the loop below still has to know whether the
  // database must be created.
  const bool fresh = !initialized_;
  if (fresh && !Initialize()) return false;
  // SIGQUIT is PostgreSQL's immediate shutdown: an orphaned cluster goes at
  // once, whatever is still connected.
  pid_ = StartChild({kBin + "postgres", "-D", (dir_ / "data").string()}, dir_ / "postgres.log", as_, SIGQUIT);
  if (pid_ <= 0) return false;
  // Set before the server is known to answer: Stop does nothing while this is false, and the
  // failure paths below rely on it to end the child.
  running_ = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    try {
      // Logs in to "postgres", which initdb makes, since "lunadrift" does not exist yet on a first
      // start.
      pqxx::connection conn(FullConninfo("postgres"));
      if (fresh) {
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction.
        pqxx::nontransaction tx(conn);
        tx.exec("CREATE DATABASE lunadrift");
      }
      return true;
    } catch (const pqxx::broken_connection&) {
      // Not up yet (or starting up): try again.
    } catch (const std::exception& e) {
      std::ofstream(dir_ / "postgres.log", std::ios::app) << "creating the database: " << e.what() << "\n";
      Stop();
      return false;
    }
    int status = 0;
    // A successful waitpid has also reaped the child, so its pid is dropped and Stop will not
    // signal a number the system may reuse.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up: the log says why
      pid_ = -1;
      running_ = false;
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool PostgresServer::Stop() {
  if (!running_) return true;
  // kill with -1 would signal every process this user may signal, so the pid is checked first.
  if (pid_ > 0) {
    kill(pid_, SIGINT);  // fast shutdown: open connections are closed
    WaitChild(pid_);
  }
  pid_ = -1;
  running_ = false;
  return true;
}

}  // namespace testsupport
