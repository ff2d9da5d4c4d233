#include "server/store/PostgresPool.h"

#include <poll.h>

#include <algorithm>

#include "server/ServerLog.h"

namespace server::pg {
namespace {

// An idle connection has nothing to read unless the database ended it (a
// shutdown sends a last message and closes): such a connection is dropped
// before it is used, instead of failing the next transaction.
bool HungUp(pqxx::connection& conn) {
  pollfd p{conn.sock(), POLLIN | POLLRDHUP, 0};
  return p.fd < 0 || poll(&p, 1, 0) != 0;
}

}  // namespace

std::string QuoteConninfoValue(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

Pool::Pool(PoolOptions options, std::vector<StatementText> statements)
    : options_(std::move(options)), statements_(std::move(statements)) {
  options_.size = std::max(1, options_.size);
}

Pool::~Pool() {
  std::lock_guard lock(mutex_);
  idle_.clear();
}

Pool::Lease::~Lease() {
  // A discarded connection is gone: its slot is given back empty.
  if (owns_) pool_.Return(std::move(conn_));
}

std::string Pool::FullConninfo() const {
  // Ours first: a keyword the deployment sets again later wins.
  const int connectSeconds = std::max(2, (options_.timeoutMs + 999) / 1000);
  std::string info = "connect_timeout=" + std::to_string(connectSeconds) + " application_name=lunadrift-server " +
                     options_.conninfo;
  if (!options_.password.empty()) info += " password=" + QuoteConninfoValue(options_.password);
  return info;
}

std::unique_ptr<pqxx::connection> Pool::OpenPlain() const {
  auto conn = std::make_unique<pqxx::connection>(FullConninfo());
  // Numbers of our own configuration, not input: SET takes no parameters.
  const std::string ms = std::to_string(options_.timeoutMs);
  pqxx::nontransaction session(*conn);
  session.exec("SET statement_timeout = " + ms);
  session.exec("SET lock_timeout = " + ms);
  session.exec("SET idle_in_transaction_session_timeout = " + std::to_string(options_.timeoutMs * 2));
  return conn;
}

engine::Result<Pool::Lease> Pool::Acquire() {
  using R = engine::Result<Lease>;
  {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.acquireTimeoutMs);
    while (idle_.empty() && open_ >= options_.size) {
      if (available_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
          open_ >= options_.size) {
        return R::Error("no free database connection");
      }
    }
    while (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      if (!HungUp(*conn)) return R::Ok(Lease(*this, std::move(conn)));
      --open_;  // closed by the database while idle (a restart): dropped
    }
    ++open_;  // a slot for the connection opened below, outside the lock
  }
  try {
    auto conn = OpenPlain();
    for (const StatementText& s : statements_) conn->prepare(s.name, s.sql);
    bool recovered = false;
    {
      std::lock_guard lock(mutex_);
      recovered = std::exchange(downLogged_, false);
    }
    if (recovered) LogInfo("database: connected again");
    return R::Ok(Lease(*this, std::move(conn)));
  } catch (const std::exception& e) {
    bool first = false;
    {
      std::lock_guard lock(mutex_);
      --open_;
      first = !std::exchange(downLogged_, true);
    }
    available_.notify_one();
    if (first) LogWarning(std::string("database: cannot connect: ") + e.what());
    return R::Error(std::string("cannot connect to the database: ") + e.what());
  }
}

void Pool::Return(std::unique_ptr<pqxx::connection> conn) {
  {
    std::lock_guard lock(mutex_);
    if (conn && conn->is_open()) {
      idle_.push_back(std::move(conn));
    } else {
      --open_;
    }
  }
  available_.notify_one();
}

}  // namespace server::pg
