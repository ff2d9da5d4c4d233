// A pool of PostgreSQL connections for one server instance. Each connection
// is opened on first need with the session settings below and has every
// statement of the store prepared on it; one that breaks (the database went
// away) is dropped, and the next lease opens a fresh one, so an instance
// recovers by itself when the database comes back.
//
// The connection string and password are never logged: libpq's messages
// name the host and the reason, not the password.
#pragma once

#include <pqxx/pqxx>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Result.h"

namespace server::pg {

// A statement the store prepares on every connection: the name it is run by
// and its constant text (values only ever enter as $n parameters).
struct StatementText {
  const char* name;
  const char* sql;
};

struct PoolOptions {
  std::string conninfo;  // libpq keywords, for example "host=/run/postgresql dbname=lunadrift"
  std::string password;  // added to the connection string when not empty
  int size = 8;
  // Connecting, one statement, and waiting for a row lock each give up
  // after this long, so a request never hangs on a database that stalls.
  int timeoutMs = 5000;
  // How long a lease waits for a free connection before giving up.
  int acquireTimeoutMs = 5000;
};

class Pool {
 public:
  Pool(PoolOptions options, std::vector<StatementText> statements);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  class Lease {
   public:
    Lease(Lease&& other) noexcept
        : pool_(other.pool_), conn_(std::move(other.conn_)), owns_(std::exchange(other.owns_, false)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    pqxx::connection& operator*() { return *conn_; }
    // The connection is broken: close it instead of returning it.
    void Discard() { conn_.reset(); }

   private:
    friend class Pool;
    Lease(Pool& pool, std::unique_ptr<pqxx::connection> conn) : pool_(pool), conn_(std::move(conn)) {}
    Pool& pool_;
    std::unique_ptr<pqxx::connection> conn_;
    bool owns_ = true;  // holds one of the pool's slots
  };

  // A connection (opened now when none is idle), or why there is none.
  engine::Result<Lease> Acquire();

  // The connection string with the pool's additions, for programs that need
  // a connection of their own (migrations at start). Holds the password.
  std::string FullConninfo() const;
  // Opens a connection with the session settings but without the prepared
  // statements.
  std::unique_ptr<pqxx::connection> OpenPlain() const;

 private:
  void Return(std::unique_ptr<pqxx::connection> conn);

  PoolOptions options_;
  std::vector<StatementText> statements_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  int open_ = 0;  // leased plus idle
  bool downLogged_ = false;
};

// A libpq connection string value in single quotes, with \ and ' escaped.
std::string QuoteConninfoValue(const std::string& value);

}  // namespace server::pg
