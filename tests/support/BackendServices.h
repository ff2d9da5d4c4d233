// The two back ends a score server test can run on, as a test parameter:
// SQLite (nothing to start) or PostgreSQL and Redis (a cluster and a
// redis-server of the test's own, started here and removed at the end).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/support/PostgresServer.h"
#include "tests/support/RedisServer.h"

namespace testsupport {

enum class Backend { kSqlite, kPostgres };

// "Sqlite" or "Postgres", for the names of parameterized tests.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

class BackendServices {
 public:
  explicit BackendServices(Backend backend, PostgresServer::Options postgres = {});

  // The services started (always for SQLite); the logs otherwise.
  bool ok() const { return ok_; }
  std::string log() const;
  Backend backend() const { return backend_; }

  // `settings` with the keys that point a lunadrift-server at this back end
  // (PostgreSQL connection and password file, Redis address and password
  // file, small pools, quick rank checks).
  std::map<std::string, std::string> Settings(std::map<std::string, std::string> settings = {}) const;

  // nullptr for SQLite.
  PostgresServer* postgres() { return postgres_.get(); }
  RedisServer* redis() { return redis_.get(); }

 private:
  Backend backend_;
  std::unique_ptr<PostgresServer> postgres_;
  std::unique_ptr<RedisServer> redis_;
  bool ok_ = true;
};

}  // namespace testsupport
