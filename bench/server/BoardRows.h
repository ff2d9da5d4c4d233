// The players of a bench's board, straight into the store's own schema:
// "player1" ... "playerN" with ids 1..N, inside the caller's transaction.
#pragma once

#include <sqlite3.h>

#include <string>

namespace server {

inline void InsertBenchPlayers(sqlite3* db, long long users) {
  sqlite3_stmt* user = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO users(id, name, created_ms) VALUES (?1, ?2, 0)", -1, &user, nullptr);
  for (long long u = 1; u <= users; ++u) {
    const std::string name = "player" + std::to_string(u);
    sqlite3_bind_int64(user, 1, u);
    sqlite3_bind_text(user, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(user);
    sqlite3_reset(user);
  }
  sqlite3_finalize(user);
}

}  // namespace server
