// Thin RAII wrappers over SQLite's C API for the store: a connection, its
// cached prepared statements and transactions. Every statement text is a
// constant in the store's source; values only ever enter through bindings.
//
// Failures throw SqliteError. Only SqliteStore catches it, at the edge of each
// operation, where it becomes the operation's error result (the transaction
// has been rolled back by then).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server::sqlite {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(std::string what, int code) : std::runtime_error(std::move(what)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Bind by 1-based position. Text is copied by SQLite.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view value);
  Statement& BindNull(int index);
  Statement& BindBlob(int index, std::string_view bytes);

  // True while a row is available.
  bool Step();
  // Runs to completion (a statement that returns no rows).
  void Run();
  void Reset();
  sqlite3_stmt* handle() const { return stmt_; }

  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

struct OpenOptions {
  bool readOnly = false;
  bool create = true;
  int busyTimeoutMs = 5000;
};

class Connection {
 public:
  Connection(const std::filesystem::path& path, const OpenOptions& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A prepared statement for this constant SQL text, reset and unbound,
  // prepared once per connection. The text must outlive the connection
  // (string literals do).
  Statement& Prepare(const char* sql);
  // Runs SQL without results or parameters (pragmas, migrations).
  void Exec(const char* sql);
  // Ends every cached statement that is still stepping, so that none holds
  // a read of the database after a failed operation.
  void ResetStatements();
  std::int64_t LastInsertId() const;
  int Changes() const;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, std::unique_ptr<Statement>> statements_;
};

// BEGIN IMMEDIATE on construction (the write lock is taken up front, so two
// writers never deadlock upgrading a read), ROLLBACK unless Commit() ran.
class Transaction {
 public:
  enum class Kind { kRead, kWrite };
  Transaction(Connection& db, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Connection& db_;
  bool open_ = true;
};

}  // namespace server::sqlite
