#include "server/store/Migrations.h"

#include <array>
#include <string>

namespace server::sqlite {
namespace {

// Append only: a shipped migration never changes, a new one goes last.
constexpr auto kMigrations = std::to_array<const char*>({
    // 1: users, kept scores, exports with their codes, automatic backups,
    // treat codes, settings, and the admin event log.
    R"sql(
CREATE TABLE users (
  id          INTEGER PRIMARY KEY,
  name        TEXT NOT NULL UNIQUE COLLATE NOCASE,
  created_ms  INTEGER NOT NULL,
  renamed_ms  INTEGER,
  banned      INTEGER NOT NULL DEFAULT 0,
  last_export_ms INTEGER
);
CREATE TABLE scores (
  id          INTEGER PRIMARY KEY,
  user_id     INTEGER NOT NULL REFERENCES users(id),
  score       REAL NOT NULL,
  reached_ms  INTEGER NOT NULL
);
CREATE INDEX scores_by_user ON scores(user_id, score);
CREATE INDEX scores_by_rank ON scores(score DESC, reached_ms, id);
CREATE TABLE exports (
  id          INTEGER PRIMARY KEY,
  user_id     INTEGER NOT NULL REFERENCES users(id),
  code        TEXT NOT NULL UNIQUE,
  created_ms  INTEGER NOT NULL,
  used_ms     INTEGER,
  version     TEXT NOT NULL,
  terms_agree INTEGER NOT NULL,
  high_score  REAL NOT NULL,
  treats      REAL NOT NULL,
  about_reward INTEGER NOT NULL,
  unlocks     TEXT NOT NULL
);
CREATE INDEX exports_by_user ON exports(user_id);
CREATE TABLE automatic_backups (
  user_id     INTEGER PRIMARY KEY REFERENCES users(id),
  created_ms  INTEGER NOT NULL,
  version     TEXT NOT NULL,
  terms_agree INTEGER NOT NULL,
  high_score  REAL NOT NULL,
  treats      REAL NOT NULL,
  about_reward INTEGER NOT NULL,
  unlocks     TEXT NOT NULL
);
CREATE TABLE treat_codes (
  code        TEXT PRIMARY KEY COLLATE NOCASE,
  amount      REAL NOT NULL,
  max_uses    INTEGER NOT NULL,
  uses        INTEGER NOT NULL DEFAULT 0,
  created_ms  INTEGER NOT NULL,
  expires_ms  INTEGER NOT NULL
);
CREATE TABLE treat_redemptions (
  code        TEXT NOT NULL COLLATE NOCASE REFERENCES treat_codes(code),
  redeemer    TEXT NOT NULL,
  redeemed_ms INTEGER NOT NULL,
  PRIMARY KEY (code, redeemer)
);
CREATE TABLE settings (
  key         TEXT PRIMARY KEY,
  value       TEXT NOT NULL
);
CREATE TABLE admin_events (
  seq         INTEGER PRIMARY KEY AUTOINCREMENT,
  kind        INTEGER NOT NULL,
  user_id     INTEGER
);
)sql",
    // 2: redeemable export codes are looked up by code and user.
    R"sql(
CREATE INDEX exports_open ON exports(code, user_id) WHERE used_ms IS NULL;
)sql",
    // The weekly boards: each player's best score of each ISO week (UTC),
    // named year * 100 + week. Filled from the kept scores there are: the
    // week of a day is the week of its Thursday (day 0, 1970-01-01, was a
    // Thursday), in the year that holds that Thursday.
    R"sql(
CREATE TABLE week_bests (
  week        INTEGER NOT NULL,
  user_id     INTEGER NOT NULL REFERENCES users(id),
  score       REAL NOT NULL,
  reached_ms  INTEGER NOT NULL,
  PRIMARY KEY (week, user_id)
) WITHOUT ROWID;
CREATE INDEX week_bests_by_rank ON week_bests(week, score DESC, reached_ms, user_id);
INSERT INTO week_bests(week, user_id, score, reached_ms)
SELECT week, user_id, score, reached_ms FROM (
  SELECT CAST(strftime('%Y', thursday * 86400, 'unixepoch') AS INTEGER) * 100 +
           (CAST(strftime('%j', thursday * 86400, 'unixepoch') AS INTEGER) - 1) / 7 + 1 AS week,
         user_id, score, reached_ms, id
  FROM (SELECT id, user_id, score, reached_ms,
               reached_ms / 86400000 - (reached_ms / 86400000 + 3) % 7 + 3 AS thursday
        FROM scores WHERE reached_ms >= 0)
) ranked
WHERE NOT EXISTS (
  SELECT 1 FROM scores o
  WHERE o.user_id = ranked.user_id AND o.reached_ms >= 0
    AND o.reached_ms / 86400000 - (o.reached_ms / 86400000 + 3) % 7 + 3 = (ranked.reached_ms / 86400000 - (ranked.reached_ms / 86400000 + 3) % 7 + 3)
    AND (o.score > ranked.score OR (o.score = ranked.score AND (o.reached_ms < ranked.reached_ms OR (o.reached_ms = ranked.reached_ms AND o.id < ranked.id)))));
)sql",
    // An admin's removal of kept scores reaches the running servers
    // through the event log, which names each removed entry.
    R"sql(
ALTER TABLE admin_events ADD COLUMN entry_id INTEGER;
ALTER TABLE admin_events ADD COLUMN score REAL;
ALTER TABLE admin_events ADD COLUMN reached_ms INTEGER;
ALTER TABLE admin_events ADD COLUMN lb_version INTEGER;
)sql",
    // Account keys: each user's key (NULL for users made before keys).
    R"sql(
ALTER TABLE users ADD COLUMN account_key TEXT;
)sql",
    // Replayed runs and the scores held until a run verifies them. Status
    // values are RunStatus's; the replay's bytes are dropped once verified.
    // A held score with an entry id was on the board until an admin
    // rejected it: a running server takes that entry out of its index.
    R"sql(
CREATE TABLE runs (
  id             INTEGER PRIMARY KEY,
  user_id        INTEGER NOT NULL REFERENCES users(id),
  claimed        REAL NOT NULL,
  build_id       TEXT NOT NULL,
  digest         TEXT NOT NULL UNIQUE,
  received_ms    INTEGER NOT NULL,
  status         INTEGER NOT NULL,
  verified_score REAL,
  detail         TEXT,
  lease_until    INTEGER NOT NULL DEFAULT 0,
  attempts       INTEGER NOT NULL DEFAULT 0,
  reviewed       INTEGER NOT NULL DEFAULT 0,
  replay         BLOB
);
CREATE INDEX runs_by_user ON runs(user_id, received_ms);
CREATE INDEX runs_pending ON runs(id) WHERE status = 0;
CREATE INDEX runs_flagged ON runs(user_id) WHERE status = 2 AND reviewed = 0;
CREATE TABLE held_scores (
  id          INTEGER PRIMARY KEY,
  user_id     INTEGER NOT NULL REFERENCES users(id),
  score       REAL NOT NULL,
  reached_ms  INTEGER NOT NULL,
  status      INTEGER NOT NULL,
  entry_id    INTEGER
);
CREATE INDEX held_by_user ON held_scores(user_id, score);
)sql",
});

}  // namespace

int LatestSchemaVersion() { return static_cast<int>(kMigrations.size()); }

int SchemaVersion(Connection& db) {
  Statement& s = db.Prepare("PRAGMA user_version");
  const int version = s.Step() ? static_cast<int>(s.Int(0)) : 0;
  s.Reset();
  return version;
}

void Migrate(Connection& db) {
  const int current = SchemaVersion(db);
  if (current > LatestSchemaVersion()) {
    throw SqliteError("database schema " + std::to_string(current) + " is newer than this server's (" +
                          std::to_string(LatestSchemaVersion()) + ")",
                      SQLITE_MISMATCH);
  }
  for (int version = current; version < LatestSchemaVersion(); ++version) {
    Transaction tx(db, Transaction::Kind::kWrite);
    // Another process may have migrated between our read and the lock.
    if (SchemaVersion(db) > version) continue;
    db.Exec(kMigrations[static_cast<std::size_t>(version)]);
    // PRAGMA takes no bound parameters; the number is ours, not input.
    const std::string pragma = "PRAGMA user_version = " + std::to_string(version + 1);
    db.Exec(pragma.c_str());
    tx.Commit();
  }
}

}  // namespace server::sqlite
