// The PostgreSQL schema, as a list of migrations: the same tables, columns
// and indexes as the SQLite schema, migration for migration, in PostgreSQL's
// types (names unique ignoring case through an index on lower(name)), and
// then what only a store shared by several instances needs: a version per
// user's leaderboard state and the outbox of states the shared rank set has
// not confirmed yet.
//
// schema_version holds the number of migrations applied. Every instance
// migrates at start under one advisory lock, so instances that start
// together apply each migration once; a database made by a newer server is
// refused.
#pragma once

#include <pqxx/pqxx>

namespace server::pg {

int LatestSchemaVersion();
// 0 for an empty database.
int SchemaVersion(pqxx::connection& conn);
// Throws std::runtime_error when the database is newer than this server,
// or what libpqxx throws when a migration fails (none of it is applied).
void Migrate(pqxx::connection& conn);
// Gives the database a new rank generation (after a restore), so every
// instance rebuilds the shared rank set from it before serving ranks.
void NewRankGeneration(pqxx::connection& conn);

}  // namespace server::pg
