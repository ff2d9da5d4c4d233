/*
 * Turns SQLite result codes into exceptions and ties statements, connections and transactions to
 * object lifetimes. A Connection caches its Statements; callers take one with Prepare, bind, step
 * and reset it, and a Transaction runs its BEGIN and COMMIT through the same cache. Columns are
 * valid only between a Step that returned true and the next Step or Reset.
 */
#include "server/store/SqliteDb.h"

namespace server::sqlite {
namespace {

// Must run before another call on the connection, which could replace the message that
// sqlite3_errmsg returns.
[[noreturn]] void Fail(sqlite3* db, int code, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw SqliteError(std::move(message), code);
}

}  // namespace

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) Fail(db, rc, "prepare");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  const int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  const int rc = sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  const int rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

Statement& Statement::BindNull(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Ends the failed execution, so that it holds no read open; the reset reports the same error
  // again, which keeps the message for Fail.
  sqlite3_reset(stmt_);
  Fail(db_, rc, "step");
}

void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }
std::string Statement::Text(int column) const {
  // The text is fetched before its length, since the fetch may convert the value. NULL becomes an
  // empty string; IsNull tells the two apart.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}
std::string Statement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}
bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Connection::Connection(const std::filesystem::path& path, const OpenOptions& options) {
  // NOMUTEX leaves out SQLite's own locking: two threads must not use one connection at the same
  // time.
  int flags = SQLITE_OPEN_NOMUTEX | (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  if (!options.readOnly && options.create) flags |= SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = "open: ";
    message += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // A failed open can still leave a handle, and the destructor does not run when a constructor
    // throws.
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(std::move(message), rc);
  }
  // Lets callers tell a failed sync from other I/O errors.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, options.busyTimeoutMs);
}

Connection::~Connection() {
  // Statements go first: sqlite3_close refuses a connection that still has some.
  statements_.clear();
  sqlite3_close(db_);
}

Statement& Connection::Prepare(const char* sql) {
  // The key is the pointer, not the characters. Preparing the same pointer again resets the one
  // shared Statement, so it must not be nested in its own loop.
  auto& slot = statements_[sql];
  if (!slot) {
    slot = std::make_unique<Statement>(db_, sql);
  } else {
    slot->Reset();
  }
  return *slot;
}

void Connection::Exec(const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = std::string("exec: ") + (error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    throw SqliteError(std::move(message), rc);
  }
}

void Connection::ResetStatements() {
  for (auto& [sql, statement] : statements_) sqlite3_reset(statement->handle());
}

std::int64_t Connection::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Connection::Changes() const { return sqlite3_changes(db_); }

Transaction::Transaction(Connection& db, Kind kind) : db_(db) {
  db_.Prepare(kind == Kind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED").Run();
}

Transaction::~Transaction() {
  if (!open_) return;
  // Rolling back after a failed statement may itself report an error (the
  // transaction may already be gone); the connection stays usable either way.
  sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  db_.Prepare("COMMIT").Run();
  // Reached only when COMMIT succeeded; after a throw the destructor still rolls back.
  open_ = false;
}

}  // namespace server::sqlite
