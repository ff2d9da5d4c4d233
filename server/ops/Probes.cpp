/*
 * Tries each storage part with a small real operation and turns the outcome into a reason, empty
 * on success. The SQLite probe goes from file checks to taking the write lock, so the first
 * obstacle gives the message.
 */
#include "server/ops/Probes.h"

#include <unistd.h>

#include "server/redis/RedisClient.h"
#include "server/store/SqliteDb.h"
#include "server/store/Store.h"

namespace server::ops {

std::string ProbeSqliteWritable(const std::filesystem::path& database, int waitMs) {
  std::error_code ec;
  if (!std::filesystem::exists(database, ec)) return "the database file " + database.string() + " is missing";
  if (access(database.c_str(), R_OK | W_OK) != 0) return "the database file " + database.string() + " is read-only";
  // The WAL and shared-memory files beside it are made and removed by
  // whoever opens or closes the database last.
  const std::filesystem::path folder = database.has_parent_path() ? database.parent_path() : ".";
  // A bare file name has no parent path, so the current folder is checked instead.
  if (access(folder.c_str(), W_OK) != 0) return "the database folder " + folder.string() + " is read-only";
  try {
    sqlite::Connection db(database, sqlite::OpenOptions{false, false, waitMs});
    // IMMEDIATE asks for the write lock at once; a plain BEGIN would take no lock and succeed
    // beside another writer.
    db.Exec("BEGIN IMMEDIATE");
    db.Exec("ROLLBACK");
  } catch (const sqlite::SqliteError& e) {
    return std::string("the database cannot take a change: ") + e.what();
  }
  return {};
}

std::string ProbeStoreRead(Store& store) {
  auto version = store.CurrentVersion();
  if (!version) return "the store cannot be read: " + version.error();
  return {};
}

std::string ProbeRedis(redis::Pool& pool) {
  auto pong = pool.Run({"PING"});
  if (!pong) return "Redis does not answer: " + pong.error();
  // Redis answered, but with an error reply, which is kept apart from no answer.
  if (pong.value().IsError()) return "Redis refuses: " + pong.value().text;
  return {};
}

}  // namespace server::ops
