// The SQLite schema, as a list of migrations. PRAGMA user_version holds the
// number of migrations applied; opening a database applies the missing ones,
// each in its own transaction, and refuses a database made by a newer server.
#pragma once

#include "server/store/SqliteDb.h"

namespace server::sqlite {

// The schema version this server writes.
int LatestSchemaVersion();
int SchemaVersion(Connection& db);
// Brings the database to LatestSchemaVersion(). Throws SqliteError when the
// database is newer than this server or a migration fails (nothing of that
// migration is applied then).
void Migrate(Connection& db);

}  // namespace server::sqlite
