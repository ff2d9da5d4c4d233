// A PostgreSQL cluster of a test's own: initdb into a fresh temporary folder,
// the server on a Unix socket in that folder only (no TCP port), a database
// "lunadrift" with a password login, all removed again at the end. As root
// the cluster belongs to, and runs as, an unprivileged system user (made on
// first need), since PostgreSQL refuses to run as root. The postmaster is
// this process's child (not detached by pg_ctl), so it is shut down
// immediately when the test process dies, even by SIGKILL.
//
// Not durable unless asked: a test cluster skips fsync (nothing here
// survives a power cut anyway), while the load runs measure with the
// defaults.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"

namespace testsupport {

class PostgresServer {
 public:
  struct Options {
    bool durable = false;
    int maxConnections = 200;
  };
  PostgresServer();
  explicit PostgresServer(Options options);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Makes the cluster on the first call; waits until it accepts
  // connections. False with the reason in log().
  bool Start();
  // A fast shutdown (open connections are closed), waited for.
  bool Stop();
  bool running() const { return running_; }
  std::string log() const;

  // For lunadrift-server's config: libpq keywords without the password,
  // and the file that holds the password.
  std::string conninfo() const;
  std::filesystem::path passwordFile() const { return dir_ / "password"; }
  // With the password, for a test's own connection.
  std::string FullConninfo(const std::string& database = "lunadrift") const;

 private:
  bool Initialize();

  Options options_;
  std::filesystem::path dir_;
  std::optional<RunAs> as_;
  std::string password_;
  bool initialized_ = false;
  bool running_ = false;
  pid_t pid_ = -1;
};

}  // namespace testsupport
