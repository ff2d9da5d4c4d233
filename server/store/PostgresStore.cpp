/*
 * Stores users, scores, replayed runs, backups, treat codes and admin events in PostgreSQL through
 * prepared statements run by name. An operation is a lambda handed to Write or Read, which lease a
 * pooled connection, open the transaction, run the lambda, commit, and turn exceptions into an
 * error result. Both may run a lambda again after a failure, so it builds its result afresh and
 * changes nothing outside the database. Between BeginGroup and EndGroup, a thread's writes share
 * one transaction, with a savepoint around each change. The lambdas lock and read rows, leave
 * decisions to the rules functions, then apply them. A change to a user's standing draws a new
 * version and leaves a rank_outbox row that ConfirmStandings later deletes.
 */
#include "server/store/PostgresStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

#include "protocol/AccountSig.h"
#include "server/IsoWeek.h"
#include "server/store/PostgresMigrations.h"
#include "server/store/Rules.h"
#include "server/store/UnlockText.h"
#include "server/telemetry/Metrics.h"
#include "server/store/SchemaPolicy.h"

namespace server {
namespace {

using rules::UserRow;
// Several statements that must see one moment.
using Snapshot = pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>;
constexpr int kAttempts = 5;  // a transaction that lost a race runs again this often at most

// Every statement the store runs, prepared on each pooled connection.
const std::vector<pg::StatementText>& Statements() {
  // Results are read by column position, so a changed column list needs its readers changed too:
  // ReadUser for the find_user and lock_user shape, ReadStandings for both standings statements,
  // RecordAt for the six backup columns, IdsAndTimes for id and time. The status literals must
  // agree with the numbers of RunStatus, because insert_run, judge_run and hold_score store that
  // enum as an int. Names compare through lower() on both sides, so letter case does not tell two
  // users apart.
  static const std::vector<pg::StatementText> statements = {
      {"find_user", "SELECT id, name, banned, renamed_ms, last_export_ms FROM users WHERE lower(name) = lower($1)"},
      {"lock_user",
       "SELECT id, name, banned, renamed_ms, last_export_ms FROM users WHERE lower(name) = lower($1) FOR UPDATE"},
      // Two users locked in id order, so two merges of the same pair the
      // other way round cannot deadlock.
      {"lock_users",
       "SELECT id, name, banned, renamed_ms, last_export_ms FROM users "
       "WHERE lower(name) = lower($1) OR lower(name) = lower($2) ORDER BY id FOR UPDATE"},
      {"user_by_id", "SELECT name, banned, lb_version FROM users WHERE id = $1"},
      {"kept_scores",
       "SELECT id, score, reached_ms FROM scores WHERE user_id = $1 ORDER BY " LUNADRIFT_SQL_LEADERBOARD_ORDER("")},
      {"insert_user",
       "INSERT INTO users(name, created_ms, account_key) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING RETURNING id"},
      {"find_account_key", "SELECT account_key FROM users WHERE lower(name) = lower($1)"},
      {"set_account_key", "UPDATE users SET account_key = $2 WHERE lower(name) = lower($1)"},
      {"expire_signatures", "DELETE FROM used_signatures WHERE expires_ms <= $1"},
      {"claim_signature",
       "INSERT INTO used_signatures(token, expires_ms) VALUES ($1, $2) ON CONFLICT DO NOTHING RETURNING token"},
      {"rename_user", "UPDATE users SET name = $1, renamed_ms = $2 WHERE id = $3"},
      {"insert_score", "INSERT INTO scores(user_id, score, reached_ms) VALUES ($1, $2, $3) RETURNING id"},
      {"delete_scores", "DELETE FROM scores WHERE id = ANY($1::bigint[])"},
      {"bump_version",
       "WITH v AS (UPDATE users SET lb_version = nextval('leaderboard_versions') WHERE id = $1 "
       "RETURNING id, lb_version) INSERT INTO rank_outbox(user_id, version) SELECT id, lb_version FROM v "
       "RETURNING version"},
      {"find_user_scores",
       "SELECT u.id, u.banned, s.score FROM users u LEFT JOIN "
       "(SELECT user_id, score FROM scores UNION ALL SELECT user_id, score FROM held_scores WHERE status = 0) s "
       "ON s.user_id = u.id WHERE lower(u.name) = lower($1)"},
      // Replayed runs and held scores.
      {"run_seen", "SELECT 1 FROM runs WHERE digest = $1"},
      {"drop_week_best", "DELETE FROM week_bests WHERE user_id = $1 AND score = $2"},
      {"forget_replay", "UPDATE runs SET replay = NULL WHERE id = $1 AND status <> 0"},
      {"runs_queued", "SELECT count(*) FROM runs WHERE status = 0"},
      {"runs_recent", "SELECT count(*) FROM runs WHERE user_id = $1 AND received_ms > $2"},
      {"insert_run",
       "INSERT INTO runs(user_id, claimed, build_id, digest, received_ms, status, replay) "
       "VALUES ($1, $2, $3, $4, $5, $6, decode($7, 'hex')) ON CONFLICT (digest) DO NOTHING RETURNING id"},
      {"take_run",
       "UPDATE runs SET lease_until = $1::bigint + $2::bigint, attempts = attempts + 1 WHERE id = "
       "(SELECT id FROM runs WHERE status = 0 AND lease_until <= $1 ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
       "RETURNING id, build_id, encode(replay, 'hex'), attempts"},
      {"fail_run", "UPDATE runs SET status = 4, detail = $2, lease_until = 0 WHERE id = $1"},
      {"lock_run", "SELECT user_id, claimed, received_ms, status FROM runs WHERE id = $1 FOR UPDATE"},
      {"judge_run",
       "UPDATE runs SET status = $2, verified_score = $3, detail = $4, lease_until = 0, "
       "replay = CASE WHEN $2 = 1 THEN NULL ELSE replay END WHERE id = $1"},
      {"user_by_id_locked", "SELECT id, name, banned, renamed_ms, last_export_ms FROM users WHERE id = $1 FOR UPDATE"},
      {"matching_run",
       "SELECT status FROM runs WHERE user_id = $1 AND claimed = $2 AND received_ms BETWEEN $3 AND $4 "
       "ORDER BY status = 1 DESC, status = 2 DESC, id DESC LIMIT 1"},
      {"hold_score", "INSERT INTO held_scores(user_id, score, reached_ms, status, entry_id) VALUES ($1, $2, $3, $4, $5)"},
      {"trim_held",
       "DELETE FROM held_scores WHERE user_id = $1 AND id NOT IN "
       "(SELECT id FROM held_scores WHERE user_id = $1 ORDER BY id DESC LIMIT $2)"},
      {"held_matching",
       "SELECT id, reached_ms FROM held_scores WHERE user_id = $1 AND score = $2 AND status = 0 "
       "AND reached_ms BETWEEN $3 AND $4 ORDER BY id"},
      {"held_of_score", "SELECT id, reached_ms FROM held_scores WHERE user_id = $1 AND score = $2 ORDER BY id"},
      {"reject_held", "UPDATE held_scores SET status = 2 WHERE id = $1"},
      {"drop_held", "DELETE FROM held_scores WHERE id = $1"},
      {"kept_of_score", "SELECT id, reached_ms FROM scores WHERE user_id = $1 AND score = $2"},
      {"review_runs", "UPDATE runs SET reviewed = true WHERE user_id = $1 AND claimed = $2 AND status = 2"},
      {"verified_scores",
       "SELECT EXISTS (SELECT 1 FROM runs r WHERE r.user_id = a.user_id AND r.claimed = a.score AND r.status = 1) "
       "FROM unnest($1::bigint[], $2::float8[]) WITH ORDINALITY AS a(user_id, score, n) ORDER BY a.n"},
      {"withdrawn", "SELECT entry_id, score, reached_ms FROM held_scores WHERE user_id = $1 AND entry_id IS NOT NULL"},
      {"flagged",
       "SELECT u.name, r.claimed, r.verified_score, r.received_ms, "
       "EXISTS (SELECT 1 FROM held_scores h WHERE h.user_id = r.user_id AND h.score = r.claimed) "
       "FROM runs r JOIN users u ON u.id = r.user_id WHERE r.status = 2 AND NOT r.reviewed "
       "ORDER BY lower(u.name), r.received_ms"},
      {"insert_export",
       "INSERT INTO exports(user_id, code, created_ms, version, terms_agree, high_score, treats, about_reward, "
       "unlocks) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (code) DO NOTHING RETURNING id"},
      {"set_last_export", "UPDATE users SET last_export_ms = $1 WHERE id = $2"},
      {"upsert_backup",
       "INSERT INTO automatic_backups(user_id, created_ms, version, terms_agree, high_score, treats, about_reward, "
       "unlocks) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (user_id) DO UPDATE SET "
       "created_ms = excluded.created_ms, version = excluded.version, terms_agree = excluded.terms_agree, "
       "high_score = excluded.high_score, treats = excluded.treats, about_reward = excluded.about_reward, "
       "unlocks = excluded.unlocks"},
      // Claiming the code is the check: of two imports racing for one code,
      // the second waits for the first's row lock, finds used_ms set and
      // claims nothing. Codes compare as bytes (case-sensitive).
      {"claim_export",
       "UPDATE exports SET used_ms = $1 WHERE code = $2 AND user_id = $3 AND used_ms IS NULL AND created_ms > $4 "
       "RETURNING version, terms_agree, high_score, treats, about_reward, unlocks"},
      {"move_scores", "UPDATE scores SET user_id = $1 WHERE user_id = $2"},
      {"backup_high_score", "SELECT high_score FROM automatic_backups WHERE user_id = $1"},
      {"lock_treat_code",
       "SELECT code, amount, max_uses, uses, expires_ms FROM treat_codes WHERE lower(code) = lower($1) FOR UPDATE"},
      {"insert_redemption",
       "INSERT INTO treat_redemptions(code, redeemer, redeemed_ms) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"},
      {"use_treat_code", "UPDATE treat_codes SET uses = uses + 1 WHERE code = $1"},
      {"read_version", "SELECT value FROM settings WHERE key = 'version'"},
      {"set_version",
       "INSERT INTO settings(key, value) VALUES ('version', $1) ON CONFLICT (key) DO UPDATE SET value = "
       "excluded.value"},
      // Admin events commit one at a time, so a follower reading "after
      // seq" never skips one that commits late with a lower number.
      {"lock_events", "SELECT pg_advisory_xact_lock(7201908)"},
      {"record_event", "INSERT INTO admin_events(kind, user_id) VALUES ($1, $2)"},
      {"last_event", "SELECT COALESCE(MAX(seq), 0) FROM admin_events"},
      {"events_after",
       "SELECT seq, kind, COALESCE(user_id, 0), COALESCE(entry_id, 0), COALESCE(score, 0), COALESCE(reached_ms, 0), "
       "COALESCE(lb_version, 0) FROM admin_events WHERE seq > $1 ORDER BY seq"},
      {"set_banned", "UPDATE users SET banned = $1 WHERE id = $2"},
      {"create_treat_code",
       "INSERT INTO treat_codes(code, amount, max_uses, uses, created_ms, expires_ms) VALUES ($1, $2, $3, 0, $4, $5) "
       "ON CONFLICT DO NOTHING"},
      {"revoke_treat_code", "UPDATE treat_codes SET expires_ms = LEAST(expires_ms, $2) WHERE lower(code) = lower($1)"},
      {"list_treat_codes",
       "SELECT code, amount, max_uses, uses, created_ms, expires_ms FROM treat_codes ORDER BY created_ms, code"},
      {"stats",
       "SELECT (SELECT COUNT(*) FROM users), (SELECT COUNT(*) FROM users WHERE banned), "
       "(SELECT COUNT(*) FROM scores), (SELECT COUNT(*) FROM exports) + (SELECT COUNT(*) FROM automatic_backups), "
       "(SELECT COUNT(*) FROM exports WHERE used_ms IS NULL AND created_ms > $1), (SELECT COUNT(*) FROM treat_codes)"},
      {"raise_week_best",
       "INSERT INTO week_bests(week, user_id, score, reached_ms) VALUES ($1, $2, $3, $4) "
       "ON CONFLICT (week, user_id) DO UPDATE SET score = excluded.score, reached_ms = excluded.reached_ms "
       "WHERE excluded.score > week_bests.score RETURNING 1"},
      {"load_week",
       "SELECT w.user_id, w.score, w.reached_ms FROM week_bests w JOIN users u ON u.id = w.user_id "
       "WHERE w.week = $1 AND NOT u.banned ORDER BY w.score DESC, w.reached_ms, w.user_id"},
      {"user_week_best",
       "SELECT w.score, w.reached_ms FROM week_bests w JOIN users u ON u.id = w.user_id "
       "WHERE w.week = $1 AND w.user_id = $2 AND NOT u.banned"},
      {"list_weeks",
       "SELECT w.week, count(*) FROM week_bests w JOIN users u ON u.id = w.user_id WHERE NOT u.banned "
       "GROUP BY w.week ORDER BY w.week DESC LIMIT $1"},
      {"user_names", "SELECT id, name FROM users WHERE id = ANY($1::bigint[])"},
      {"search_users",
       "SELECT u.name, COALESCE(MAX(s.score), 0) FROM users u LEFT JOIN scores s ON s.user_id = u.id "
       "WHERE NOT u.banned AND starts_with(lower(u.name), $1) "
       "GROUP BY u.id, u.name ORDER BY lower(u.name) LIMIT $2"},
      {"top",
       "SELECT u.name, s.score FROM scores s JOIN users u ON u.id = s.user_id WHERE NOT u.banned "
       "ORDER BY " LUNADRIFT_SQL_LEADERBOARD_ORDER("s.") " LIMIT $1"},
      {"load_scores",
       "SELECT s.id, s.user_id, s.score, s.reached_ms FROM scores s JOIN users u ON u.id = s.user_id "
       "WHERE NOT u.banned ORDER BY " LUNADRIFT_SQL_LEADERBOARD_ORDER("s.")},
      {"load_names",
       "SELECT id, name FROM users WHERE NOT banned AND EXISTS (SELECT 1 FROM scores WHERE user_id = users.id)"},
      {"standings_after",
       "SELECT u.id, u.lb_version, u.name, u.banned, s.id, s.score, s.reached_ms FROM "
       "(SELECT id, lb_version, name, banned FROM users WHERE id > $1 AND lb_version > 0 ORDER BY id LIMIT $2) u "
       "LEFT JOIN scores s ON s.user_id = u.id ORDER BY u.id, " LUNADRIFT_SQL_LEADERBOARD_ORDER("s.")},
      {"standings_of",
       "SELECT u.id, u.lb_version, u.name, u.banned, s.id, s.score, s.reached_ms FROM users u "
       "LEFT JOIN scores s ON s.user_id = u.id WHERE u.id = ANY($1::bigint[]) "
       "ORDER BY u.id, " LUNADRIFT_SQL_LEADERBOARD_ORDER("s.")},
      {"unconfirmed_users",
       "SELECT DISTINCT user_id FROM rank_outbox WHERE created_at < now() - $1::bigint * interval '1 millisecond' "
       "LIMIT $2"},
      // Losing a confirmation to a crash only means putting a standing in
      // once more: it need not wait for the disk.
      {"async_commit", "SELECT set_config('synchronous_commit', 'off', true)"},
      {"confirm_standings",
       "DELETE FROM rank_outbox o USING unnest($1::bigint[], $2::bigint[]) AS c(user_id, version) "
       "WHERE o.user_id = c.user_id AND o.version <= c.version"},
      {"newest_standing",
       "SELECT u.lb_version, EXISTS (SELECT 1 FROM rank_outbox o WHERE o.user_id = u.id AND o.version = "
       "u.lb_version) FROM users u ORDER BY u.lb_version DESC LIMIT 1"},
      // --- player data (admin)
      {"player",
       "SELECT id, name, created_ms, renamed_ms, banned, last_export_ms, account_key IS NOT NULL FROM users "
       "WHERE lower(name) = lower($1)"},
      {"score_rank",
       "SELECT COUNT(*) FROM scores s JOIN users u ON u.id = s.user_id WHERE NOT u.banned AND s.score > $1"},
      {"player_exports",
       "SELECT code, created_ms, used_ms, version, terms_agree, high_score, treats, about_reward, unlocks "
       "FROM exports WHERE user_id = $1 ORDER BY created_ms, id"},
      {"player_backup",
       "SELECT created_ms, version, terms_agree, high_score, treats, about_reward, unlocks FROM automatic_backups "
       "WHERE user_id = $1"},
      {"player_redemptions",
       "SELECT r.code, t.amount, r.redeemed_ms FROM treat_redemptions r JOIN treat_codes t ON t.code = r.code "
       "WHERE r.redeemer = $1 ORDER BY r.redeemed_ms, r.code"},
      {"record_removed",
       "INSERT INTO admin_events(kind, user_id, entry_id, score, reached_ms) VALUES ($1, $2, $3, $4, $5)"},
      {"record_deleted",
       "INSERT INTO admin_events(kind, user_id, lb_version) VALUES ($1, $2, nextval('leaderboard_versions'))"},
      {"delete_redemptions_of", "DELETE FROM treat_redemptions WHERE redeemer = $1"},
      {"delete_scores_of", "DELETE FROM scores WHERE user_id = $1"},
      {"delete_runs_of", "DELETE FROM runs WHERE user_id = $1"},
      {"player_runs", "SELECT claimed, status, verified_score, received_ms FROM runs WHERE user_id = $1 ORDER BY id"},
      {"player_held", "SELECT score, reached_ms, status FROM held_scores WHERE user_id = $1 ORDER BY id"},
      {"delete_held_of", "DELETE FROM held_scores WHERE user_id = $1"},
      {"delete_week_bests_of", "DELETE FROM week_bests WHERE user_id = $1"},
      {"delete_week_best",
       "DELETE FROM week_bests WHERE week = $1 AND user_id = $2 AND score = $3 AND reached_ms = $4"},
      {"insert_week_best",
       "INSERT INTO week_bests(week, user_id, score, reached_ms) VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING"},
      {"delete_exports_of", "DELETE FROM exports WHERE user_id = $1"},
      {"delete_backup_of", "DELETE FROM automatic_backups WHERE user_id = $1"},
      {"delete_outbox_of", "DELETE FROM rank_outbox WHERE user_id = $1"},
      {"delete_user", "DELETE FROM users WHERE id = $1"},
      // One instance at a time runs the retention job; the others skip it.
      {"retention_lock", "SELECT pg_try_advisory_xact_lock(7201909)"},
      {"clear_addresses",
       "UPDATE treat_redemptions SET redeemer = 'cleared:' || gen_random_uuid() "
       "WHERE starts_with(redeemer, 'address:') AND redeemed_ms < $1"},
      {"purge_exports", "DELETE FROM exports WHERE used_ms IS NOT NULL OR created_ms <= $1"},
      {"read_generation", "SELECT value FROM settings WHERE key = 'rank_generation'"},
  };
  return statements;
}

// The exact text of a double (round-trips through PostgreSQL's float8).
std::string Real(double value) {
  // The longest "%.17g" text of a finite double, such as -2.2250738585072014e-308, has 24
  // characters, so 32 bytes hold it with its terminator. Seventeen significant digits are enough
  // to get the same double back: 0.1 becomes 0.10000000000000001. Statements that compare scores
  // with = depend on that exactness.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Writes ids as a PostgreSQL array literal, which the statements cast with ::bigint[]: 3 and 7
// become "{3,7}", and an empty list becomes "{}", a valid array without elements.
std::string IdArray(const std::vector<std::int64_t>& ids) {
  std::string text = "{";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(ids[i]);
  }
  return text + "}";
}

// Expects the columns id, name, banned, renamed_ms, last_export_ms in this order. The two times
// stay nullopt on NULL, so "has not happened" remains distinct from a time of 0.
UserRow ReadUser(const pqxx::row& r) {
  UserRow row{r[0].as<UserId>(), r[1].as<std::string>(), r[2].as<bool>(), std::nullopt, std::nullopt};
  if (!r[3].is_null()) row.renamedMs = r[3].as<Millis>();
  if (!r[4].is_null()) row.lastExportMs = r[4].as<Millis>();
  return row;
}

// No row means an unknown user and gives nullopt, which the rules functions take as such. A
// statement that can return two users, as lock_users does, must be read row by row instead.
std::optional<UserRow> OneUser(const pqxx::result& r) {
  if (r.empty()) return std::nullopt;
  return ReadUser(r[0]);
}

// Makes an owning copy of exactly the viewed characters. A string_view need not end in a NUL, so
// its data pointer could not stand in as a C string parameter.
std::string View(std::string_view text) { return std::string(text); }

// Reads in the caller's transaction, so it sees scores that transaction has already inserted,
// moved or deleted. Where the list decides a write, lock the user's row first; otherwise a
// concurrent upload could change the scores between this read and the write.
std::vector<KeptScore> KeptScoresOf(pqxx::work& tx, UserId user) {
  std::vector<KeptScore> kept;
  for (const auto& r : tx.exec_prepared("kept_scores", user)) {
    kept.push_back(KeptScore{r[0].as<EntryId>(), user, r[1].as<double>(), r[2].as<Millis>()});
  }
  return kept;
}

// Skips the round trip when there is nothing to delete; callers pass plans whose list is often
// empty.
void DeleteScores(pqxx::work& tx, const std::vector<EntryId>& ids) {
  if (!ids.empty()) tx.exec_prepared("delete_scores", IdArray(ids));
}

// The user's new standing: the next version, and a row in the outbox until
// the shared rank index confirms it.
UserStanding Standing(pqxx::work& tx, UserId user, std::string name, bool banned, std::vector<KeptScore> kept) {
  // One statement both raises lb_version and inserts the outbox row, so they commit or roll back
  // with the change they describe. It returns a row only while the user exists, and v[0][0] relies
  // on that: DeleteUser therefore uses the record_deleted event for its version. The caller passes
  // in `kept` as the table holds it once the change is complete.
  const pqxx::result v = tx.exec_prepared("bump_version", user);
  return UserStanding{user, v[0][0].as<std::int64_t>(), std::move(name), banned, std::move(kept)};
}

// Offers `score`, reached at `reached`, to the (locked) user's kept scores.
ScoreResult KeepScore(pqxx::work& tx, const UserRow& user, double score, Millis reached, const StoreRules& storeRules) {
  ScoreResult result;
  std::vector<KeptScore> kept = KeptScoresOf(tx, user.id);
  // Asked before anything is written, so a score that would not be kept costs no insert, no new
  // version and no outbox row.
  if (!rules::EntersKept(kept, score, storeRules)) {
    result.outcome = ScoreOutcome::kNotKept;
    return result;
  }
  // The insert comes before the plan because KeepWith works on the complete list, and the new
  // entry has no id until the database assigns one. Scores the plan pushes out are then deleted by
  // id in the same transaction, so other connections do not see the surplus.
  const pqxx::result id = tx.exec_prepared("insert_score", user.id, Real(score), reached);
  const KeptScore added{id[0][0].as<EntryId>(), user.id, score, reached};
  result.change.added.push_back(added);
  rules::KeptPlan plan = rules::KeepWith(std::move(kept), added, storeRules);
  std::vector<EntryId> gone;
  for (const KeptScore& s : plan.gone) gone.push_back(s.id);
  DeleteScores(tx, gone);
  result.change.removed = std::move(plan.gone);
  // The flag is passed as not banned. FinishRun skips banned users before it gets here, and
  // ReviewScore draws a further standing with the user's real flag afterwards, whose higher
  // version supersedes this one.
  result.change.standings.push_back(Standing(tx, user.id, user.name, false, std::move(plan.kept)));
  result.outcome = ScoreOutcome::kKept;
  return result;
}

// KeepScore, and the score raises the user's best of its week (kept among
// the ten or not).
ScoreResult KeepScoreOfWeek(pqxx::work& tx, const UserRow& user, double score, Millis reached,
                            const StoreRules& storeRules) {
  // The week is that of the moment the score was reached, not of the call: a held score released
  // days later still counts for the week it was played in.
  const int week = WeekOf(reached);
  // The upsert returns a row only when it inserted or raised the best. With a best of 500, an
  // offer of 501 replaces it, while a second 500 returns nothing and the earlier time stands.
  const bool raised = !tx.exec_prepared("raise_week_best", week, user.id, Real(score), reached).empty();
  ScoreResult result = KeepScore(tx, user, score, reached, storeRules);
  // A user has one row a week, keyed by week and user, so the user id serves as the entry id here.
  // LoadWeek and LoadUserWeekBest build their entries the same way, and the three must stay alike
  // for entries to be matched.
  if (raised) result.weekBest = WeekBest{week, KeptScore{user.id, user.id, score, reached}};
  return result;
}

// For statements whose first two columns are id and reached_ms: held_matching, held_of_score and
// kept_of_score. The times travel along because a score that moves between the held and the kept
// table keeps the moment it was reached.
std::vector<std::pair<std::int64_t, Millis>> IdsAndTimes(const pqxx::result& rows) {
  std::vector<std::pair<std::int64_t, Millis>> out;
  for (const auto& r : rows) out.emplace_back(r[0].as<std::int64_t>(), r[1].as<Millis>());
  return out;
}

// Encodes a replay for insert_run, which turns the text back into bytes with decode(..., 'hex').
// The loop variable is unsigned so that bytes from 0x80 up do not become negative indexes: 0xAF
// gives digits[10] and digits[15], "af".
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// The inverse of Hex, for the text encode(replay, 'hex') returns. It understands digits and
// lower-case a to f, which is what PostgreSQL writes, and does not check its input: "af" gives 10
// * 16 + 15 = 175. An odd last digit would be ignored.
std::string Unhex(std::string_view hex) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  }
  return bytes;
}


// Takes the events lock before inserting and holds it until the transaction ends, which in a
// commit group means until EndGroup. Other writers of events wait that long, so call it near the
// end of a change. An event without a user stores NULL, which events_after reports as user 0.
void RecordEvent(pqxx::work& tx, int kind, std::optional<UserId> user) {
  tx.exec_prepared("lock_events");
  if (user) {
    tx.exec_prepared("record_event", kind, *user);
  } else {
    tx.exec_prepared("record_event", kind, nullptr);
  }
}

// Rows of standings_after / standings_of: one a kept score, a user without
// any once with NULLs.
std::vector<UserStanding> ReadStandings(const pqxx::result& rows) {
  // Starts a new standing whenever the user id differs from the previous row's, so the rows of one
  // user must be adjacent; both statements order by u.id for this. Rows for users 7, 7 and 9, the
  // last with a NULL score, give two standings: 7 with two scores and 9 with none. The empty one
  // matters, because it says that the user holds no scores now.
  std::vector<UserStanding> standings;
  for (const auto& r : rows) {
    const UserId user = r[0].as<UserId>();
    if (standings.empty() || standings.back().user != user) {
      standings.push_back(UserStanding{user, r[1].as<std::int64_t>(), r[2].as<std::string>(), r[3].as<bool>(), {}});
    }
    if (!r[4].is_null()) {
      standings.back().scores.push_back(KeptScore{r[4].as<EntryId>(), user, r[5].as<double>(), r[6].as<Millis>()});
    }
  }
  return standings;
}

// The first line of a libpq message: the reason, not the statement.
std::string Reason(const std::exception& e) {
  std::string text = e.what();
  if (const auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
  return text;
}

// Sleeps 2^attempt milliseconds plus 0 to 4 at random: 1 to 5 ms after the first attempt, 16 to 20
// ms after the fifth. The random part keeps two transactions that collided from colliding again in
// step. The generator is per thread, so it needs no lock.
void Backoff(int attempt) {
  thread_local std::minstd_rand rng(std::random_device{}());
  const int ms = (1 << attempt) + static_cast<int>(rng() % 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The commit group this thread has open on a store (CommitGroup.h).
struct ThreadGroup {
  // Null while the thread has no group open. Write compares it with its own store, so a write to
  // another store on the same thread keeps its own transaction.
  const PostgresStore* store = nullptr;
  std::unique_ptr<pg::Pool::Lease> lease;  // from the group's first change
  // Declared after the lease so that it is destroyed before it: the transaction rolls back over
  // the connection and must not outlive it.
  std::unique_ptr<pqxx::work> tx;
  // Counts changes that succeeded; one undone to its savepoint is not included.
  int changes = 0;
  std::string lost;  // not empty: the transaction cannot commit, and why
  std::chrono::steady_clock::time_point started{};
};
// Being per thread, the group needs no mutex, but BeginGroup, the writes and EndGroup must run on
// the same thread. A write from another thread commits by itself.
thread_local ThreadGroup tGroup;

}  // namespace

PostgresStore::PostgresStore(const PostgresStoreOptions& options)
    : rules_(options.rules), pool_(options.pool, Statements()) {}

PostgresStore::~PostgresStore() = default;

// Brings the schema into a usable state before the first pooled connection prepares its
// statements, then proves with one lease that they prepare. Connection and schema trouble come
// back as an error result, not as an exception.
engine::Result<std::unique_ptr<PostgresStore>> PostgresStore::Open(const PostgresStoreOptions& options) {
  using R = engine::Result<std::unique_ptr<PostgresStore>>;
  std::unique_ptr<PostgresStore> store(new PostgresStore(options));
  try {
    // A plain connection, because the statements name tables that a new database does not have
    // until Migrate has made them; preparing them first would fail.
    auto conn = store->pool_.OpenPlain();
    // With `migrate` set the schema is brought up here. Otherwise it is left untouched, and
    // AdminSchemaRefusal decides from the database's version and the newest one this program knows
    // whether to go on.
    if (options.migrate) {
      pg::Migrate(*conn);
    } else if (auto refusal = AdminSchemaRefusal(pg::SchemaVersion(*conn), pg::LatestSchemaVersion())) {
      return R::Error("PostgreSQL: " + *refusal);
    }
  } catch (const std::exception& e) {
    return R::Error("PostgreSQL: " + Reason(e));
  }
  // Every statement must prepare: a lease proves it before serving.
  auto lease = store->pool_.Acquire();
  if (!lease) return R::Error("PostgreSQL: " + lease.error());
  // The lease ends after the result has taken over the store. The pool lives inside the heap
  // object, which stays in place when the pointer moves, so the connection returns to a pool that
  // still exists.
  return R::Ok(std::move(store));
}

// Runs `fn` in a read-write transaction and commits when it returns, also when its result is a
// refusal; to undo its work `fn` must throw. Lost races run again up to kAttempts times, and a
// broken connection gets one more try. Other errors end the call at once. Since `fn` can run
// several times, side effects outside the transaction would be repeated; what must stay the same
// between runs, like the account key in SetUserName, is made before the call.
template <class T, class Fn>
StoreResult<T> PostgresStore::Write(const char* what, Fn&& fn) {
  // Inside a group the change must join the shared transaction. On a connection of its own it
  // would not see the group's uncommitted rows and could wait for locks its own thread holds.
  if (tGroup.store == this) return GroupedWrite<T>(what, std::forward<Fn>(fn));
  const auto started = std::chrono::steady_clock::now();
  StoreResult<T> outcome = [&]() -> StoreResult<T> {
    std::string failure;
    bool reconnected = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      auto acquired = pool_.Acquire();
      if (!acquired) return StoreResult<T>::Error(std::string(what) + ": " + acquired.error());
      pg::Pool::Lease lease = std::move(acquired).value();
      try {
        // The transaction lives inside the try block and the lease outside. When something throws,
        // the transaction is destroyed and rolled back before a handler runs, and the handler
        // still has the lease to discard.
        pqxx::work tx(*lease);
        T result = fn(tx);
        tx.commit();
        return StoreResult<T>::Ok(std::move(result));
      } catch (const pqxx::in_doubt_error& e) {
        // The commit was sent but its answer lost: it may have happened, so it
        // is not tried again.
        lease.Discard();
        return StoreResult<T>::Error(std::string(what) + ": commit in doubt: " + Reason(e));
      } catch (const pqxx::broken_connection& e) {
        lease.Discard();
        failure = Reason(e);
        // A pooled connection that broke while idle (the database restarted):
        // nothing was committed, so once more on a fresh one.
        if (reconnected) break;
        reconnected = true;
      } catch (const pqxx::transaction_rollback& e) {
        failure = Reason(e);  // deadlock or serialization failure: all rolled back
        // Waits only in this case, where the rival may still be running. After a unique violation
        // the rival has committed, so the next run can start at once and will find its row.
        Backoff(attempt);
      } catch (const pqxx::unique_violation& e) {
        failure = Reason(e);  // a concurrent commit took the name: the next run sees it
      } catch (const std::exception& e) {
        // Everything else would probably fail the same way again: a statement timeout, a violated
        // constraint, or an exception thrown by the lambda itself, such as "no free export code"
        // in StoreExport.
        return StoreResult<T>::Error(std::string(what) + ": " + Reason(e));
      }
    }
    // Reached when the attempts are used up or the connection broke a second time; `failure` holds
    // the reason of the last attempt.
    return StoreResult<T>::Error(std::string(what) + ": " + failure);
  }();
  // Measured from before the first lease, so the time includes waiting for a connection, the
  // reruns and the pauses between them.
  ops::ObserveStore(outcome.ok(), started, true, ops::Metrics::Counter::kPostgresErrors);
  return outcome;
}

// Takes no connection yet; the first change does, so a group without changes costs nothing. Call
// it when this thread has no group open, since the assignment replaces the state, and pair it with
// EndGroup on the same thread.
void PostgresStore::BeginGroup() {
  tGroup = ThreadGroup{};
  tGroup.store = this;
}

// Runs one change inside the group's transaction, fenced by a savepoint, so that a failed change
// is undone alone and the earlier ones survive. An Ok from here is provisional: the change becomes
// durable when EndGroup commits, so callers must hold back their answers until then. Row locks a
// change takes also last until EndGroup.
template <class T, class Fn>
StoreResult<T> PostgresStore::GroupedWrite(const char* what, Fn&& fn) {
  ThreadGroup& group = tGroup;
  auto fail = [&](const std::string& why) {
    ops::Metrics::Get().Count(ops::Metrics::Counter::kPostgresErrors);
    return StoreResult<T>::Error(std::string(what) + ": " + why);
  };
  // Opens the group's transaction on the first change. If that fails, tx stays null and `lost`
  // stays empty, so the next change of the group tries again from the start; nothing has been done
  // yet that could be lost.
  if (!group.tx) {
    auto acquired = pool_.Acquire();
    if (!acquired) return fail(acquired.error());
    group.lease = std::make_unique<pg::Pool::Lease>(std::move(acquired).value());
    try {
      group.tx = std::make_unique<pqxx::work>(**group.lease);
    } catch (const std::exception& e) {
      // The connection could not even begin a transaction, so it is closed rather than returned to
      // the pool, where the next lease would get it.
      group.lease->Discard();
      group.lease.reset();
      return fail(Reason(e));
    }
    // The clock starts with the transaction, not with BeginGroup, so idle time before the first
    // change is not counted.
    group.started = std::chrono::steady_clock::now();
  }
  // Once the transaction cannot commit, further changes fail at once. Letting them run would
  // produce results that EndGroup could not make true.
  if (!group.lost.empty()) return fail(group.lost);
  pqxx::work& tx = *group.tx;
  std::string failure;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    try {
      // In PostgreSQL a failed statement makes the rest of its transaction fail until a rollback.
      // The savepoint limits that to this change. Its name can be reused because it is released
      // after the change, whether that succeeded or was undone.
      tx.exec0("SAVEPOINT change");
      T result = fn(tx);
      // Releasing does not commit; it merges the change into the outer transaction and drops the
      // savepoint, so savepoints do not pile up in a long group.
      tx.exec0("RELEASE SAVEPOINT change");
      ++group.changes;
      return StoreResult<T>::Ok(std::move(result));
    } catch (const pqxx::broken_connection& e) {
      // No reconnect here, unlike in Write: the earlier changes of the group vanished with the
      // connection, and their results have already been handed out. Only the caller can repeat
      // them all.
      group.lost = "connection lost: " + Reason(e);
      return fail(group.lost);
    } catch (const std::exception& e) {
      failure = Reason(e);
      // The same two races that Write runs again. They are told apart by type inside one handler,
      // because the undo below is needed for other failures as well.
      const bool again = dynamic_cast<const pqxx::transaction_rollback*>(&e) != nullptr ||
                         dynamic_cast<const pqxx::unique_violation*>(&e) != nullptr;
      try {
        // Rolling back to a savepoint leaves the savepoint itself in place, so it is released too
        // before the next attempt sets a new one.
        tx.exec0("ROLLBACK TO SAVEPOINT change");
        tx.exec0("RELEASE SAVEPOINT change");
      } catch (const std::exception& undo) {
        // The state of the transaction is now unknown, so the whole group is given up rather than
        // committed with half a change in it.
        group.lost = "a failed change could not be undone: " + Reason(undo);
        return fail(group.lost);
      }
      // The failed change is already undone, so it alone reports an error while the group stays
      // usable for the next one.
      if (!again) return fail(failure);
      // Only this change lost the race: it runs again from its savepoint.
      if (dynamic_cast<const pqxx::transaction_rollback*>(&e) != nullptr) Backoff(attempt);
    }
  }
  // The last attempt was undone as well, so even after kAttempts lost races the group can still
  // commit its other changes.
  return fail(failure);
}

// Commits the group and decides for its changes together: Ok makes the provisional results final,
// and an error means none of them may be reported as stored. After "commit in doubt" they may have
// happened nonetheless. The commit is not tried again, because the lambdas that made the changes
// are gone by now.
StoreResult<GroupCommit> PostgresStore::EndGroup() {
  // Moves the state out first, so the thread has left the group on every path below, and a later
  // Write uses a transaction of its own again.
  ThreadGroup group = std::exchange(tGroup, ThreadGroup{});
  // A group in which no change opened a transaction has nothing to commit and succeeds with an
  // empty GroupCommit.
  if (group.store != this || !group.tx) return StoreResult<GroupCommit>::Ok(GroupCommit{});
  StoreResult<GroupCommit> outcome = [&]() -> StoreResult<GroupCommit> {
    // A lost transaction is not sent a COMMIT: it may end in half a change, or its connection is
    // gone.
    if (!group.lost.empty()) return StoreResult<GroupCommit>::Error("commit: " + group.lost);
    try {
      group.tx->commit();
      return StoreResult<GroupCommit>::Ok(GroupCommit{group.changes});
    } catch (const pqxx::in_doubt_error& e) {
      group.lease->Discard();
      return StoreResult<GroupCommit>::Error("commit in doubt: " + Reason(e));
    } catch (const pqxx::broken_connection& e) {
      group.lease->Discard();
      return StoreResult<GroupCommit>::Error("commit: " + Reason(e));
    } catch (const std::exception& e) {
      return StoreResult<GroupCommit>::Error("commit: " + Reason(e));
    }
  }();
  // Rolls back what did not commit, before the connection goes back.
  try {
    group.tx.reset();
  } catch (const std::exception&) {
    group.lease->Discard();
  }
  // Covers both reasons for a loss, a broken connection and a failed undo. Neither leaves a
  // connection fit for the next lease.
  if (!group.lost.empty()) group.lease->Discard();
  group.lease.reset();
  if (outcome) {
    ops::ObserveGroupCommit(group.changes, group.started);
  } else {
    ops::Metrics::Get().Count(ops::Metrics::Counter::kPostgresErrors);
  }
  return outcome;
}

// Runs `fn` in the kind of transaction the caller names: pqxx::nontransaction for a single
// statement, which is consistent by itself, and Snapshot where several statements must agree. A
// broken connection gets one second try; other errors end the call. It leases a connection of its
// own even while the thread has a group open, so it does not see that group's uncommitted changes,
// and it needs a second slot of the pool.
template <class Tx, class T, class Fn>
StoreResult<T> PostgresStore::Read(const char* what, Fn&& fn) {
  const auto started = std::chrono::steady_clock::now();
  StoreResult<T> outcome = [&]() -> StoreResult<T> {
    std::string failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto acquired = pool_.Acquire();
      if (!acquired) return StoreResult<T>::Error(std::string(what) + ": " + acquired.error());
      pg::Pool::Lease lease = std::move(acquired).value();
      try {
        Tx tx(*lease);
        T result = fn(tx);
        tx.commit();
        return StoreResult<T>::Ok(std::move(result));
      } catch (const pqxx::broken_connection& e) {
        lease.Discard();  // nothing changes on a read: once more on a fresh connection
        failure = Reason(e);
      } catch (const std::exception& e) {
        return StoreResult<T>::Error(std::string(what) + ": " + Reason(e));
      }
    }
    return StoreResult<T>::Error(std::string(what) + ": " + failure);
  }();
  ops::ObserveStore(outcome.ok(), started, false, ops::Metrics::Counter::kPostgresErrors);
  return outcome;
}

// Creates a user, or renames one when `oldName` is that of an existing user. An unknown old name
// is not an error: the call then creates `name` as if no old name had been given.
StoreResult<NameResult> PostgresStore::SetUserName(std::string_view name, std::string_view oldName, Millis now) {
  // Made before the transaction so that a rerun offers the same key, and so that a missing random
  // source fails before a connection is taken. The key is returned only when a user was created; a
  // rename leaves the stored one alone.
  const std::string key = protocol::NewAccountKey();
  if (key.empty()) return StoreResult<NameResult>::Error("set username: no random source for the account key");
  return Write<NameResult>("set username", [&](pqxx::work& tx) {
    NameResult result;
    // The old user is locked: of two renames of one user, the second waits,
    // then no longer finds the old name (READ COMMITTED re-reads the row).
    const std::optional<UserRow> old =
        oldName.empty() ? std::nullopt : OneUser(tx.exec_prepared("lock_user", View(oldName)));
    if (!old) {
      // Inserting is the check: a name another instance holds or takes at
      // once conflicts.
      const pqxx::result inserted = tx.exec_prepared("insert_user", View(name), now, key);
      // ON CONFLICT DO NOTHING reports a taken name as an empty result instead of an exception, so
      // the transaction stays usable and the answer needs no rerun.
      result.outcome = rules::CreateOutcome(inserted.empty());
      if (!inserted.empty()) {
        result.change.names.emplace_back(inserted[0][0].as<UserId>(), std::string(name));
        result.accountKey = key;
      }
      return result;
    }
    // The lookup ignores letter case, so a change from "luna" to "Luna" finds the old user as
    // holder. RenameOutcome gets both rows and can tell that from a name someone else has.
    const std::optional<UserRow> holder = OneUser(tx.exec_prepared("find_user", View(name)));
    result.outcome = rules::RenameOutcome(*old, holder, name, now, rules_);
    if (result.outcome == NameOutcome::kRenamed) {
      // A name another transaction took meanwhile fails the unique index,
      // and the run again answers "taken".
      tx.exec_prepared("rename_user", View(name), now, old->id);
      result.change.names.emplace_back(old->id, std::string(name));
      // A standing carries the user's name, so a rename needs a new version even though the scores
      // are unchanged.
      result.change.standings.push_back(Standing(tx, old->id, std::string(name), false, KeptScoresOf(tx, old->id)));
    }
    return result;
  });
}

// Keeps the score at once, without asking for a replayed run; SubmitCheckedScore is the way that
// does. `now` becomes the moment the score was reached and so also selects its week.
StoreResult<ScoreResult> PostgresStore::SubmitScore(std::string_view name, double score, Millis now) {
  return Write<ScoreResult>("submit score", [&](pqxx::work& tx) {
    ScoreResult result;
    // Locked first, read second: the kept scores come from a snapshot taken
    // after any concurrent upload of this user has committed.
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(name)));
    // `user` is dereferenced below without another test, so ScoreRefusal has to refuse an absent
    // user.
    if (auto refused = rules::ScoreRefusal(user)) {
      result.outcome = *refused;
      return result;
    }
    return KeepScoreOfWeek(tx, *user, score, now, rules_);
  });
}

StoreResult<UserScores> PostgresStore::FindUserScores(std::string_view name) {
  // One statement, so one consistent read without a transaction: the rank
  // endpoints call this on every request.
  return Read<pqxx::nontransaction, UserScores>("find user", [&](pqxx::nontransaction& tx) {
    UserScores result;
    // One row for each score, the held ones still pending (status 0) included, so `kept` can hold
    // values that are not on the board yet. The outer join returns a user without scores as one
    // row with a NULL score: found is true and the list stays empty.
    for (const auto& r : tx.exec_prepared("find_user_scores", View(name))) {
      result.found = true;
      result.id = r[0].as<UserId>();
      result.banned = r[1].as<bool>();
      if (!r[2].is_null()) result.kept.push_back(r[2].as<double>());
    }
    return result;
  });
}

StoreResult<ExportOutcome> PostgresStore::StoreExport(std::string_view name, const BackupRecord& record,
                                                      const std::function<std::string()>& newCode, Millis now) {
  return Write<ExportOutcome>("store export", [&](pqxx::work& tx) {
    // Locked: two exports at once cannot both pass the 24-hour rule.
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(name)));
    // The time of the last export comes from the row locked above, and set_last_export below
    // writes it in the same transaction. A second export that waited for the lock therefore sees
    // the new time and is judged by it.
    if (const ExportOutcome decided = rules::ExportDecision(user, now, rules_); decided != ExportOutcome::kStored) {
      return decided;
    }
    const std::string unlocks = UnlockText(record);
    // A code that is already in use makes the insert return no row, and the next attempt asks
    // newCode for another. newCode may be called again by a rerun of the whole lambda too, so it
    // must not assume one call for one export.
    for (int attempt = 0; attempt < rules::kExportCodeAttempts; ++attempt) {
      const std::string code = newCode();
      const pqxx::result inserted =
          tx.exec_prepared("insert_export", user->id, code, now, record.version, record.termsAgree,
                           Real(record.highScore), Real(record.totalCollectibles), record.aboutReward, unlocks);
      if (inserted.empty()) continue;  // the code is in use
      tx.exec_prepared("set_last_export", now, user->id);
      return ExportOutcome::kStored;
    }
    // Throwing rolls the transaction back, and Write reports this type of error without running
    // the lambda again.
    throw std::runtime_error("no free export code");
  });
}

// The user is read without a lock because no limit depends on earlier backups: a user has a single
// row, the upsert overwrites it, and of two backups at once the later one stays.
StoreResult<BackupOutcome> PostgresStore::StoreAutomaticBackup(std::string_view name, const BackupRecord& record,
                                                               Millis now) {
  return Write<BackupOutcome>("store backup", [&](pqxx::work& tx) {
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("find_user", View(name)));
    if (const BackupOutcome decided = rules::AutomaticBackupDecision(user); decided != BackupOutcome::kStored) {
      return decided;
    }
    tx.exec_prepared("upsert_backup", user->id, now, record.version, record.termsAgree, Real(record.highScore),
                     Real(record.totalCollectibles), record.aboutReward, UnlockText(record));
    return BackupOutcome::kStored;
  });
}

// Claims an export code for `name` and returns the stored record. If `oldName` is another existing
// user whose scores the rules say to merge, they move over in the same transaction. A failure
// after the claim rolls the claim back too, so the code is not used up by an import that did not
// happen.
StoreResult<ImportResult> PostgresStore::ImportBackup(std::string_view name, std::string_view oldName,
                                                      std::string_view code, Millis now) {
  return Write<ImportResult>("import backup", [&](pqxx::work& tx) {
    ImportResult result;
    std::optional<UserRow> user;
    std::optional<UserRow> old;
    const bool merge = !oldName.empty();
    // Without an old name the same name is passed twice and one row comes back. Each row is
    // assigned by its name, because the statement sorts by id and not by argument. If both names
    // are the same user, that row becomes `user` and `old` stays empty, so a user is not merged
    // into itself.
    for (const auto& r : tx.exec_prepared("lock_users", View(name), View(merge ? oldName : name))) {
      UserRow row = ReadUser(r);
      (rules::SameName(row.name, name) ? user : old) = std::move(row);
    }
    if (auto refused = rules::ImportRefusal(user)) {
      result.outcome = *refused;
      return result;
    }
    const pqxx::result claimed = tx.exec_prepared("claim_export", now, View(code), user->id,
                                                  rules::ExportCodeCreatedAfter(now, rules_));
    // The code is unknown, belongs to another user, was used or is too old. The caller gets the
    // default outcome for all four and cannot tell them apart.
    if (claimed.empty()) return result;
    const auto& r = claimed[0];
    BackupRecord record{r[0].as<std::string>(), r[1].as<long long>(), r[2].as<double>(),
                        r[3].as<double>(),      r[4].as<bool>(),      {}};
    // The unlocks are stored as one text; the record is built with them empty and they are filled
    // in from column 5.
    ReadUnlocks(r[5].as<std::string>(), record);
    if (!rules::MergesOld(*user, old)) return rules::Imported(*user, std::move(record), nullptr);
    const pqxx::result backup = tx.exec_prepared("backup_high_score", old->id);
    const std::optional<double> oldBackupHigh =
        backup.empty() ? std::nullopt : std::optional<double>(backup[0][0].as<double>());
    // The plan must be made before move_scores: it needs the scores of the two users apart, and
    // after the move they all belong to one.
    rules::MergePlan plan = rules::PlanMerge(*user, KeptScoresOf(tx, user->id), KeptScoresOf(tx, old->id),
                                             oldBackupHigh, record.highScore, rules_);
    tx.exec_prepared("move_scores", user->id, old->id);
    DeleteScores(tx, plan.gone);
    // Built while the plan is still whole; the last standing below moves plan.kept out of it.
    ImportResult imported = rules::Imported(*user, std::move(record), &plan);
    // The old user needs a standing as well. Its empty list, under a new version, takes the moved
    // scores off that user in the rank index; without it they would count for both.
    imported.change.standings.push_back(Standing(tx, old->id, old->name, false, {}));
    imported.change.standings.push_back(Standing(tx, user->id, user->name, false, std::move(plan.kept)));
    return imported;
  });
}

StoreResult<TreatResult> PostgresStore::RedeemTreatCode(std::string_view code, std::string_view name,
                                                        std::string_view clientAddress, Millis now) {
  return Write<TreatResult>("redeem treat code", [&](pqxx::work& tx) {
    TreatResult result;
    // One string says who redeems. A lookup that finds no user leaves Redeemer with the client's
    // address, and an empty result means a banned user. treat_redemptions holds at most one row
    // for a code and this string.
    const std::optional<std::string> redeemer = rules::Redeemer(
        name.empty() ? std::nullopt : OneUser(tx.exec_prepared("find_user", View(name))), clientAddress);
    if (!redeemer) {
      result.outcome = TreatOutcome::kBanned;
      return result;
    }
    // The code's row lock serializes its redemptions: the last use goes to
    // one redeemer only, and a redeemer's second try sees its first.
    const pqxx::result found = tx.exec_prepared("lock_treat_code", View(code));
    if (found.empty()) return result;
    // The lookup ignores letter case, so the stored spelling is used from here on. With the typed
    // one, "Moon" and "moon" would pass as two codes and could be redeemed once each.
    const std::string canonical = found[0][0].as<std::string>();
    const double amount = found[0][1].as<double>();
    // Column 3 is the count of uses and column 2 the maximum. They are read under the row lock, so
    // with max_uses 10 and uses 9 one of two waiting redeemers gets the last use, and the other
    // then reads 10.
    const bool usable =
        rules::CodeUsable(found[0][3].as<long long>(), found[0][2].as<long long>(), found[0][4].as<Millis>(), now);
    if (!usable) return result;
    // The insert comes before the count: a repeated try conflicts, changes no row and returns
    // before use_treat_code, so it does not use up one of the code's uses.
    if (tx.exec_prepared("insert_redemption", canonical, *redeemer, now).affected_rows() == 0) {
      return result;  // this redeemer had it already
    }
    tx.exec_prepared("use_treat_code", canonical);
    result.outcome = TreatOutcome::kGranted;
    result.amount = amount;
    return result;
  });
}

StoreResult<std::optional<std::string>> PostgresStore::CurrentVersion() {
  return Read<pqxx::nontransaction, std::optional<std::string>>("read version", [&](pqxx::nontransaction& tx) {
    const pqxx::result r = tx.exec_prepared("read_version");
    std::optional<std::string> version;
    if (!r.empty()) version = r[0][0].as<std::string>();
    return version;
  });
}

// An unknown user and a user without a key both give nullopt; a caller who must tell them apart
// needs another lookup.
StoreResult<std::optional<std::string>> PostgresStore::FindAccountKey(std::string_view name) {
  // In the writer's transaction: in a commit group it sees a name the group
  // made before, as the change the check lets through will.
  return Write<std::optional<std::string>>("read account key", [&](pqxx::work& tx) {
    const pqxx::result r = tx.exec_prepared("find_account_key", View(name));
    std::optional<std::string> key;
    if (!r.empty() && !r[0][0].is_null()) key = r[0][0].as<std::string>();
    return key;
  });
}

// Returns true for the first claim of a token and false while an earlier claim is remembered.
// `expiresMs` must be no earlier than the moment the caller stops accepting the signature, because
// the row that remembers it can be deleted from then on.
StoreResult<bool> PostgresStore::ClaimSignature(std::string_view token, Millis now, Millis expiresMs) {
  return Write<bool>("claim signature", [&](pqxx::work& tx) {
    // Old tokens are cleared on each claim, which keeps the table small without a job of its own.
    // Rows with expires_ms equal to `now` go as well.
    tx.exec_prepared("expire_signatures", now);
    // The primary key decides between two instances claiming one token at once.
    return !tx.exec_prepared("claim_signature", View(token), expiresMs).empty();
  });
}

StoreResult<AdminOutcome> PostgresStore::SetAccountKey(std::string_view name, std::string_view key) {
  return Write<AdminOutcome>("set account key", [&](pqxx::work& tx) {
    return tx.exec_prepared("set_account_key", View(name), View(key)).affected_rows() == 0 ? AdminOutcome::kUnknownUser
                                                                                            : AdminOutcome::kDone;
  });
}

// Both statements read one snapshot. load_names lists users who are not banned and have a score,
// the same users load_scores covers, so each score finds its name even if a rename or ban commits
// between the two reads.
StoreResult<LeaderboardSnapshot> PostgresStore::LoadLeaderboard() {
  return Read<Snapshot, LeaderboardSnapshot>("load leaderboard", [&](Snapshot& tx) {
    LeaderboardSnapshot snapshot;
    for (const auto& r : tx.exec_prepared("load_scores")) {
      snapshot.scores.push_back(
          KeptScore{r[0].as<EntryId>(), r[1].as<UserId>(), r[2].as<double>(), r[3].as<Millis>()});
    }
    for (const auto& r : tx.exec_prepared("load_names")) snapshot.names.emplace_back(r[0].as<UserId>(), r[1].as<std::string>());
    return snapshot;
  });
}

// Reads the user's version, kept scores and withdrawn scores at one moment; a version paired with
// scores from another moment would make stale scores look current. An unknown id returns found as
// false. Banned users are returned with their flag and scores, so the caller decides what to show.
StoreResult<UserLeaderboard> PostgresStore::LoadUserLeaderboard(UserId user) {
  return Read<Snapshot, UserLeaderboard>("load user", [&](Snapshot& tx) {
    UserLeaderboard result;
    const pqxx::result row = tx.exec_prepared("user_by_id", user);
    if (row.empty()) return result;
    result.found = true;
    result.name = row[0][0].as<std::string>();
    result.banned = row[0][1].as<bool>();
    result.version = row[0][2].as<std::int64_t>();
    for (const auto& r : tx.exec_prepared("kept_scores", user)) {
      result.scores.push_back(KeptScore{r[0].as<EntryId>(), user, r[1].as<double>(), r[2].as<Millis>()});
    }
    // Held rows that carry an entry id were on the board once and were taken off by ReviewScore.
    // Listing them under their old ids lets a reader remove exactly those entries.
    for (const auto& r : tx.exec_prepared("withdrawn", user)) {
      result.withdrawn.push_back(KeptScore{r[0].as<EntryId>(), user, r[1].as<double>(), r[2].as<Millis>()});
    }
    return result;
  });
}

// Returns 0 when there are no events yet. A follower can start from this number and then pass the
// last seq it has seen to AdminEventsAfter.
StoreResult<std::int64_t> PostgresStore::LastAdminEvent() {
  return Read<pqxx::nontransaction, std::int64_t>("read events", [&](pqxx::nontransaction& tx) {
    return tx.exec_prepared("last_event")[0][0].as<std::int64_t>();
  });
}

// Events come in rising seq order, so the last one returned is where to continue. Columns an event
// does not use are NULL in the table and arrive as 0: a version event has user 0 and an empty
// score.
StoreResult<std::vector<AdminEvent>> PostgresStore::AdminEventsAfter(std::int64_t seq) {
  return Read<pqxx::nontransaction, std::vector<AdminEvent>>("read events", [&](pqxx::nontransaction& tx) {
    std::vector<AdminEvent> events;
    for (const auto& r : tx.exec_prepared("events_after", seq)) {
      const UserId user = r[2].as<UserId>();
      events.push_back(AdminEvent{r[0].as<std::int64_t>(), rules::EventKind(r[1].as<int>()), user,
                                  KeptScore{r[3].as<EntryId>(), user, r[4].as<double>(), r[5].as<Millis>()},
                                  r[6].as<std::int64_t>()});
    }
    return events;
  });
}

StoreResult<AdminOutcome> PostgresStore::SetBanned(std::string_view name, bool banned) {
  return Write<AdminOutcome>("set ban", [&](pqxx::work& tx) {
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(name)));
    if (const AdminOutcome decided = rules::BanDecision(user, banned); decided != AdminOutcome::kDone) return decided;
    tx.exec_prepared("set_banned", banned, user->id);
    // The returned standing is not needed here, but the call is: it draws the new version and
    // writes the outbox row, without which the rank index would keep the old flag. Followers learn
    // of the ban from the event below.
    Standing(tx, user->id, user->name, banned, KeptScoresOf(tx, user->id));
    RecordEvent(tx, rules::kEventUser, user->id);
    return AdminOutcome::kDone;
  });
}

// Locks the user but only looks up the new name. If another transaction takes that name before the
// update, the unique index raises a violation and Write runs the lambda again, which then sees the
// holder.
StoreResult<AdminOutcome> PostgresStore::AdminRename(std::string_view oldName, std::string_view newName, Millis now) {
  return Write<AdminOutcome>("rename", [&](pqxx::work& tx) {
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(oldName)));
    const AdminOutcome decided =
        rules::AdminRenameDecision(user, OneUser(tx.exec_prepared("find_user", View(newName))), newName);
    if (decided != AdminOutcome::kDone) return decided;
    tx.exec_prepared("rename_user", View(newName), now, user->id);
    Standing(tx, user->id, std::string(newName), user->banned, KeptScoresOf(tx, user->id));
    RecordEvent(tx, rules::kEventUser, user->id);
    return AdminOutcome::kDone;
  });
}

// Returns false when the code exists already, and leaves the existing one as it was. A new code
// starts with 0 uses.
StoreResult<bool> PostgresStore::CreateTreatCode(const TreatCode& code) {
  return Write<bool>("create treat code", [&](pqxx::work& tx) {
    return tx.exec_prepared("create_treat_code", code.code, Real(code.amount), code.maxUses, code.createdMs,
                            code.expiresMs)
               .affected_rows() == 1;
  });
}

StoreResult<std::vector<TreatCode>> PostgresStore::ListTreatCodes() {
  return Read<pqxx::nontransaction, std::vector<TreatCode>>("list treat codes", [&](pqxx::nontransaction& tx) {
    std::vector<TreatCode> codes;
    for (const auto& r : tx.exec_prepared("list_treat_codes")) {
      codes.push_back(TreatCode{r[0].as<std::string>(), r[1].as<double>(), r[2].as<int>(), r[3].as<int>(),
                                r[4].as<Millis>(), r[5].as<Millis>()});
    }
    return codes;
  });
}

// Revoking sets the expiry to `now` at the latest and keeps the row, which player_redemptions
// joins for the amount. LEAST does not extend a code: one that expired at 900 and is revoked at
// 1000 stays at 900, and the call still returns true, since the row was found.
StoreResult<bool> PostgresStore::RevokeTreatCode(std::string_view code, Millis now) {
  return Write<bool>("revoke treat code", [&](pqxx::work& tx) {
    return tx.exec_prepared("revoke_treat_code", View(code), now).affected_rows() == 1;
  });
}

// Stores the version and its event in one transaction, so a follower that sees the event can
// already read the new value.
StoreResult<bool> PostgresStore::SetVersion(std::string_view version) {
  return Write<bool>("set version", [&](pqxx::work& tx) {
    tx.exec_prepared("set_version", View(version));
    RecordEvent(tx, rules::kEventVersion, std::nullopt);
    return true;
  });
}

// `backups` adds the export rows, used ones included, to the automatic backups. `exportCodes`
// counts those still claimable, unused and newer than the same bound that ImportBackup applies.
StoreResult<StoreStats> PostgresStore::Stats(Millis now) {
  return Read<pqxx::nontransaction, StoreStats>("stats", [&](pqxx::nontransaction& tx) {
    const auto r = tx.exec_prepared("stats", rules::ExportCodeCreatedAfter(now, rules_))[0];
    StoreStats stats;
    stats.users = r[0].as<long long>();
    stats.bannedUsers = r[1].as<long long>();
    stats.keptScores = r[2].as<long long>();
    stats.backups = r[3].as<long long>();
    stats.exportCodes = r[4].as<long long>();
    stats.treatCodes = r[5].as<long long>();
    return stats;
  });
}

StoreResult<std::vector<std::pair<std::string, double>>> PostgresStore::Top(int count) {
  return Read<pqxx::nontransaction, std::vector<std::pair<std::string, double>>>("top", [&](pqxx::nontransaction& tx) {
    std::vector<std::pair<std::string, double>> rows;
    for (const auto& r : tx.exec_prepared("top", count)) rows.emplace_back(r[0].as<std::string>(), r[1].as<double>());
    return rows;
  });
}

StoreResult<std::vector<std::pair<std::string, double>>> PostgresStore::SearchUsers(std::string_view prefix,
                                                                                     int limit) {
  // The statement lowers the stored name but takes the prefix as given, so the prefix is lowered
  // here. Only A to Z change, and the bytes of other characters pass through. starts_with treats %
  // and _ as plain characters, which LIKE would not.
  std::string lower(prefix);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  using Rows = std::vector<std::pair<std::string, double>>;
  return Read<pqxx::nontransaction, Rows>("search users", [&](pqxx::nontransaction& tx) {
    Rows rows;
    for (const auto& r : tx.exec_prepared("search_users", lower, limit)) {
      rows.emplace_back(r[0].as<std::string>(), r[1].as<double>());
    }
    return rows;
  });
}

// Reads standings page by page in id order: pass the last user id of one page as `after` for the
// next. The limit sits in the inner query, so it counts users and not score rows, and no user's
// scores are cut in half. With ids 3, 8 and 9 and a limit of 2, the first page holds 3 and 8, and
// the second starts after 8.
StoreResult<std::vector<UserStanding>> PostgresStore::StandingsAfter(UserId after, int limit) {
  return Read<pqxx::nontransaction, std::vector<UserStanding>>("read standings", [&](pqxx::nontransaction& tx) {
    return ReadStandings(tx.exec_prepared("standings_after", after, limit));
  });
}

// Finds users with outbox rows older than `olderThanMs` and returns their present standing, not
// the one that row was written for. The present one has the same or a higher version, so
// confirming it clears the older rows too. The age leaves recent changes time to be confirmed in
// the ordinary way.
StoreResult<std::vector<UserStanding>> PostgresStore::UnconfirmedStandings(int olderThanMs, int limit) {
  return Read<Snapshot, std::vector<UserStanding>>("read unconfirmed standings", [&](Snapshot& tx) {
    std::vector<std::int64_t> users;
    for (const auto& r : tx.exec_prepared("unconfirmed_users", olderThanMs, limit)) users.push_back(r[0].as<UserId>());
    if (users.empty()) return std::vector<UserStanding>();
    return ReadStandings(tx.exec_prepared("standings_of", IdArray(users)));
  });
}

// Deletes the outbox rows up to the confirmed version of each user. If user 7 has rows for
// versions 11 and 14, confirming 12 removes 11 and leaves 14, so a change made meanwhile stays
// marked as unconfirmed.
StoreResult<bool> PostgresStore::ConfirmStandings(const std::vector<std::pair<UserId, std::int64_t>>& held) {
  if (held.empty()) return StoreResult<bool>::Ok(true);
  std::vector<std::int64_t> users;
  std::vector<std::int64_t> versions;
  // Two parallel arrays, which unnest joins again by position; they must have the same length and
  // order.
  for (const auto& [user, version] : held) {
    users.push_back(user);
    versions.push_back(version);
  }
  return Write<bool>("confirm standings", [&](pqxx::work& tx) {
    // The setting is local to the transaction, so the pooled connection is unchanged afterwards.
    // It has to come before the commit it is meant for. Inside a commit group it would apply to
    // the whole group's commit, not just to this change.
    tx.exec_prepared("async_commit");
    tx.exec_prepared("confirm_standings", IdArray(users), IdArray(versions));
    return true;
  });
}

// Reports the highest version among the users and whether its outbox row is gone, which means the
// rank index has confirmed it. Without users the defaults of Newest are returned.
StoreResult<StandingJournal::Newest> PostgresStore::NewestStanding() {
  return Read<pqxx::nontransaction, Newest>("read newest standing", [&](pqxx::nontransaction& tx) {
    Newest newest;
    const pqxx::result r = tx.exec_prepared("newest_standing");
    if (!r.empty()) {
      newest.version = r[0][0].as<std::int64_t>();
      newest.confirmed = !r[0][1].as<bool>();
    }
    return newest;
  });
}

StoreResult<RunOutcome> PostgresStore::SubmitRun(const RunSubmission& run, const RunLimits& limits, Millis now) {
  return Write<RunOutcome>("submit run", [&](pqxx::work& tx) {
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("find_user", View(run.name)));
    // Checked before the limits, so a replay sent again is answered as a duplicate even when the
    // queue is full. Unknown and banned users go on to RunRefusal, which gives their answer.
    if (user && !user->banned && !tx.exec_prepared("run_seen", View(run.digest)).empty()) return RunOutcome::kDuplicate;
    // Over several instances the counts are a moment's: the bounds hold to
    // within the runs taken at that moment.
    const auto queued = tx.exec_prepared("runs_queued")[0][0].as<long long>();
    const long long recent =
        user ? tx.exec_prepared("runs_recent", user->id, rules::RunsCountedSince(now))[0][0].as<long long>() : 0;
    const std::optional<RunOutcome> refused = rules::RunRefusal(user, run.verifiable, queued, recent, limits);
    // An unverifiable run is refused but still stored, with a status of its own that
    // SubmitCheckedScore finds through matching_run. The other refusals return without a row. An
    // absent user must be among them, since user->id is read below.
    if (refused && *refused != RunOutcome::kUnverifiable) return *refused;
    const RunStatus status = refused ? RunStatus::kUnverifiable : RunStatus::kPending;
    // The digest's unique index decides between two instances taking the
    // same replay at once.
    const pqxx::result id = tx.exec_prepared("insert_run", user->id, Real(run.claimed), View(run.buildId),
                                             View(run.digest), now, static_cast<int>(status), Hex(run.replay));
    if (id.empty()) return RunOutcome::kDuplicate;
    // Each stored run clears the replay of the run kKeptReplays ids before it, so the large replay
    // bytes do not pile up while the rows stay. A run that is still pending is spared, because its
    // replay is yet to be played.
    tx.exec_prepared("forget_replay", id[0][0].as<std::int64_t>() - rules::kKeptReplays);
    return refused ? *refused : RunOutcome::kTaken;
  });
}

// Hands out the oldest pending run whose lease has run out and extends the lease by `lease`. With
// now 1000 and lease 500 the run is hidden until 1500, when another worker may take it if no
// verdict came. SKIP LOCKED makes workers that ask at once take different runs instead of waiting.
// Nullopt means there is nothing to do.
StoreResult<std::optional<RunJob>> PostgresStore::TakeRunJob(Millis now, Millis lease) {
  return Write<std::optional<RunJob>>("take run", [&](pqxx::work& tx) {
    std::optional<RunJob> job;
    for (;;) {
      const pqxx::result r = tx.exec_prepared("take_run", now, lease);
      if (r.empty()) return job;
      const auto id = r[0][0].as<std::int64_t>();
      const int attempts = r[0][3].as<int>();
      // The statement has already counted this take, so the count includes it, and the message
      // says one less. The run is then failed, which takes it out of the pending ones, so the loop
      // moves on to the next and ends when none is left.
      if (attempts > kRunAttempts) {
        // Taken that often without a verdict: each worker that took it died.
        tx.exec_prepared("fail_run", id, "no verdict after " + std::to_string(attempts - 1) + " attempts");
        continue;
      }
      job = RunJob{id, r[0][1].as<std::string>(), r[0][2].is_null() ? std::string() : Unhex(r[0][2].as<std::string>())};
      return job;
    }
  });
}

// Stores a run's verdict and settles the held scores that belong to it: a verified run moves them
// to the kept scores, a rejected one marks them rejected. An unknown or already judged run returns
// an empty result.
StoreResult<ScoreResult> PostgresStore::FinishRun(std::int64_t run, const RunVerdict& verdict, Millis window,
                                                  Millis now) {
  (void)now;
  return Write<ScoreResult>("finish run", [&](pqxx::work& tx) {
    ScoreResult result;
    LeaderboardChange& change = result.change;
    const pqxx::result found = tx.exec_prepared("lock_run", run);
    if (found.empty()) return result;
    const UserId userId = found[0][0].as<UserId>();
    const double claimed = found[0][1].as<double>();
    const Millis received = found[0][2].as<Millis>();
    // A run whose lease ran out can be with two workers. The row lock makes the second verdict
    // wait, and then it finds the run judged and changes nothing, so scores are not settled twice.
    if (static_cast<RunStatus>(found[0][3].as<int>()) != RunStatus::kPending) return result;
    const RunStatus status = rules::JudgedStatus(verdict, claimed);
    if (verdict.score) {
      tx.exec_prepared("judge_run", run, static_cast<int>(status), Real(*verdict.score), verdict.detail);
    } else {
      tx.exec_prepared("judge_run", run, static_cast<int>(status), nullptr, verdict.detail);
    }
    // Other verdicts say nothing about the score, so the held scores stay as they are.
    if (status != RunStatus::kVerified && status != RunStatus::kRejected) return result;
    // KeepScore reads the kept scores and then writes them, which needs the user's row locked
    // against a concurrent upload.
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("user_by_id_locked", userId));
    if (!user) return result;
    // A held score belongs to the run if it has the claimed value and was reached within `window`
    // of the run's arrival, on either side and bounds included. For a run received at 10000 and a
    // window of 2000 that is 8000 to 12000.
    for (const auto& [id, reached] :
         IdsAndTimes(tx.exec_prepared("held_matching", userId, Real(claimed), received - window, received + window))) {
      change.held.push_back(userId);
      if (status == RunStatus::kRejected) {
        tx.exec_prepared("reject_held", id);
        continue;
      }
      tx.exec_prepared("drop_held", id);
      // The held row of a banned user is gone by now, but its score does not enter the board or
      // the week.
      if (user->banned) continue;
      // Uses the time the score was reached, not that of the verdict, so a slow replay does not
      // move it to a later week or behind an equal score.
      ScoreResult kept = KeepScoreOfWeek(tx, *user, claimed, reached, rules_);
      if (kept.weekBest) result.weekBest = kept.weekBest;
      // Several held scores can match one run, so the changes are appended. Their standings follow
      // in rising version order, the last being the current one.
      change.added.insert(change.added.end(), kept.change.added.begin(), kept.change.added.end());
      change.removed.insert(change.removed.end(), kept.change.removed.begin(), kept.change.removed.end());
      change.standings.insert(change.standings.end(), kept.change.standings.begin(), kept.change.standings.end());
      change.names.insert(change.names.end(), kept.change.names.begin(), kept.change.names.end());
    }
    return result;
  });
}

// Keeps a score only if a verified run backs it; otherwise it goes to held_scores until FinishRun
// or ReviewScore settles it. The run may arrive before or after the score, and this call handles
// the case where it came first.
StoreResult<ScoreResult> PostgresStore::SubmitCheckedScore(std::string_view name, double score, Millis window,
                                                           Millis now) {
  return Write<ScoreResult>("submit score", [&](pqxx::work& tx) {
    ScoreResult result;
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(name)));
    if (auto refused = rules::ScoreRefusal(user)) {
      result.outcome = *refused;
      return result;
    }
    // If several runs match, the statement prefers a verified one, then one with status 2, then
    // the newest. One good replay is therefore enough, whatever the others showed.
    const pqxx::result matched = tx.exec_prepared("matching_run", user->id, Real(score), now - window, now + window);
    const RunStatus status = rules::ScoreStatusFor(
        matched.empty() ? std::nullopt : std::optional<RunStatus>(static_cast<RunStatus>(matched[0][0].as<int>())));
    if (status == RunStatus::kVerified) return KeepScoreOfWeek(tx, *user, score, now, rules_);
    // A score that would not enter the kept ones is not held either, which saves a row that could
    // change nothing.
    if (!rules::EntersKept(KeptScoresOf(tx, user->id), score, rules_)) {
      result.outcome = ScoreOutcome::kNotKept;
      return result;
    }
    // The entry id is NULL because the score has not been on the board. That sets it apart from
    // the withdrawn scores, which carry the id they had there.
    tx.exec_prepared("hold_score", user->id, Real(score), now, static_cast<int>(status), nullptr);
    // Leaves the newest kHeldPerUser held rows of the user, so repeated uploads without a replay
    // cannot grow the table without bound.
    tx.exec_prepared("trim_held", user->id, rules::kHeldPerUser);
    result.change.held.push_back(user->id);
    // The same outcome as for a score that was really kept. A caller can tell the two apart by
    // result.change, which here names the user under `held` and has no added score.
    result.outcome = ScoreOutcome::kKept;
    return result;
  });
}

StoreResult<std::string> PostgresStore::Generation() {
  return Read<pqxx::nontransaction, std::string>("read generation", [&](pqxx::nontransaction& tx) {
    const pqxx::result r = tx.exec_prepared("read_generation");
    return r.empty() ? std::string() : r[0][0].as<std::string>();
  });
}

// --- player data (admin) -----------------------------------------------

namespace {

// Reads six adjacent columns from `first` on: version, terms_agree, high_score, treats,
// about_reward, unlocks. player_exports has them from column 3 and player_backup from column 1. It
// is a template so that it takes a row as well as what a loop over a result yields.
template <class Row>
BackupRecord RecordAt(const Row& r, int first) {
  BackupRecord record{r[first].template as<std::string>(), r[first + 1].template as<long long>(),
                      r[first + 2].template as<double>(),  r[first + 3].template as<double>(),
                      r[first + 4].template as<bool>(),    {}};
  ReadUnlocks(r[first + 5].template as<std::string>(), record);
  return record;
}

// Before the events of a removal: they commit in order with every other.
void RecordRemoved(pqxx::work& tx, const KeptScore& score) {
  // The event carries the entry's id, score and time in full, because the score row itself is
  // deleted in the same transaction and a follower could not look it up.
  tx.exec_prepared("lock_events");
  tx.exec_prepared("record_removed", static_cast<int>(rules::kEventScoreRemoved), score.user, score.id,
                   Real(score.score), score.reachedMs);
}

}  // namespace

StoreResult<PlayerData> PostgresStore::LoadPlayer(std::string_view name) {
  return Read<Snapshot, PlayerData>("load player", [&](Snapshot& tx) {
    PlayerData p;
    const pqxx::result u = tx.exec_prepared("player", View(name));
    if (u.empty()) return p;
    p.found = true;
    p.id = u[0][0].as<UserId>();
    p.name = u[0][1].as<std::string>();
    p.createdMs = u[0][2].as<Millis>();
    if (!u[0][3].is_null()) p.renamedMs = u[0][3].as<Millis>();
    p.banned = u[0][4].as<bool>();
    if (!u[0][5].is_null()) p.lastExportMs = u[0][5].as<Millis>();
    p.hasAccountKey = u[0][6].as<bool>();  // whether, never the key
    for (const auto& r : tx.exec_prepared("kept_scores", p.id)) {
      const KeptScore kept{r[0].as<EntryId>(), p.id, r[1].as<double>(), r[2].as<Millis>()};
      // The rank is the number of higher scores of users who are not banned, plus one: with three
      // higher it is 4, and two equal scores share it. A banned user's scores have no place on the
      // board and get 0.
      const std::int64_t rank =
          p.banned ? 0 : tx.exec_prepared("score_rank", Real(kept.score))[0][0].as<std::int64_t>() + 1;
      p.scores.push_back(PlayerData::Score{kept, rank});
    }
    for (const auto& r : tx.exec_prepared("player_exports", p.id)) {
      std::optional<Millis> used;
      if (!r[2].is_null()) used = r[2].as<Millis>();
      p.exports.push_back(PlayerData::Export{r[0].as<std::string>(), r[1].as<Millis>(), used, RecordAt(r, 3)});
    }
    const pqxx::result a = tx.exec_prepared("player_backup", p.id);
    if (!a.empty()) {
      p.automaticBackupMs = a[0][0].as<Millis>();
      p.automaticBackup = RecordAt(a[0], 1);
    }
    // Finds redemptions recorded under the user's id. Those made under a client address are stored
    // with another redeemer and do not appear here.
    for (const auto& r : tx.exec_prepared("player_redemptions", rules::UserRedeemer(p.id))) {
      p.redemptions.push_back(PlayerData::Redemption{r[0].as<std::string>(), r[1].as<double>(), r[2].as<Millis>()});
    }
    for (const auto& r : tx.exec_prepared("player_runs", p.id)) {
      PlayerData::Run run{r[0].as<double>(), static_cast<RunStatus>(r[1].as<int>()), std::nullopt, r[3].as<Millis>()};
      if (!r[2].is_null()) run.replayed = r[2].as<double>();
      p.runs.push_back(run);
    }
    for (const auto& r : tx.exec_prepared("player_held", p.id)) {
      p.held.push_back(PlayerData::Held{r[0].as<double>(), r[1].as<Millis>(), static_cast<RunStatus>(r[2].as<int>())});
    }
    return p;
  });
}

StoreResult<AdminOutcome> PostgresStore::DeleteUser(std::string_view name) {
  return Write<AdminOutcome>("delete user", [&](pqxx::work& tx) {
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(name)));
    if (!user) return AdminOutcome::kUnknownUser;
    // Must run while the scores still exist, since the events are built from them.
    for (const KeptScore& kept : KeptScoresOf(tx, user->id)) RecordRemoved(tx, kept);
    // The code keeps its count of uses: the redemption happened.
    tx.exec_prepared("delete_redemptions_of", rules::UserRedeemer(user->id));
    // The user's row goes last, after the rows in other tables that carry its id. The outbox rows
    // go too, because a deleted user has no standing left to be confirmed.
    for (const char* statement : {"delete_runs_of", "delete_held_of", "delete_scores_of", "delete_week_bests_of",
                                  "delete_exports_of", "delete_backup_of",
                                  "delete_outbox_of", "delete_user"}) {
      tx.exec_prepared(statement, user->id);
    }
    // The event's version empties the user in the shared rank set: newer
    // than any standing the user had.
    tx.exec_prepared("lock_events");
    tx.exec_prepared("record_deleted", static_cast<int>(rules::kEventUserDeleted), user->id);
    return AdminOutcome::kDone;
  });
}

// Returns nullopt for an unknown user, 0 when the user has no such kept score, and otherwise how
// many were removed; a user can hold the same score more than once.
StoreResult<std::optional<int>> PostgresStore::DeleteScore(std::string_view name, double score) {
  return Write<std::optional<int>>("delete score", [&](pqxx::work& tx) -> std::optional<int> {
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(name)));
    if (!user) return std::nullopt;
    std::vector<KeptScore> kept = KeptScoresOf(tx, user->id);
    std::vector<KeptScore> gone;
    std::vector<EntryId> ids;
    for (const KeptScore& k : kept) {
      // An exact comparison of doubles, so the caller has to pass the stored value, not a rounded
      // one.
      if (k.score != score) continue;
      RecordRemoved(tx, k);
      gone.push_back(k);
      ids.push_back(k.id);
    }
    if (gone.empty()) return 0;
    DeleteScores(tx, ids);
    // Done before the weeks are repaired, so that a removed score cannot be chosen as the new
    // best, and so that the standing below matches the table.
    std::erase_if(kept, [&](const KeptScore& k) { return k.score == score; });
    // A removed score that was its week's best gives way to the best kept
    // score left in that week, if any.
    for (const KeptScore& k : gone) {
      const int week = WeekOf(k.reachedMs);
      // Matches score and time as well as the week, so it removes the week's best only if that is
      // the deleted entry. With a best of 900, deleting a 700 of that week finds no row and leaves
      // it alone, while deleting the 900 lets the 700 take its place.
      if (tx.exec_prepared("delete_week_best", week, user->id, Real(k.score), k.reachedMs).affected_rows() == 0) {
        continue;
      }
      if (const auto next = rules::BestOfWeek(kept, week)) {
        tx.exec_prepared("insert_week_best", week, user->id, Real(next->score), next->reachedMs);
      }
    }
    Standing(tx, user->id, user->name, user->banned, std::move(kept));
    RecordEvent(tx, rules::kEventUser, user->id);
    return static_cast<int>(gone.size());
  });
}

StoreResult<RetentionResult> PostgresStore::PurgeExpired(Millis addressesBefore, Millis now) {
  return Write<RetentionResult>("purge expired data", [&](pqxx::work& tx) {
    RetentionResult result;
    // The lock is only tried, not waited for, and it ends with the transaction. An instance that
    // does not get it reports ran as false, which is not an error.
    if (!tx.exec_prepared("retention_lock")[0][0].as<bool>()) {
      result.ran = false;
      return result;
    }
    // Replaces the address with a random id instead of deleting the row, so the redemption stays
    // on record without saying where it came from. The statement finds addresses by their prefix,
    // which has to stay the one rules::Redeemer writes.
    result.addressesCleared = tx.exec_prepared("clear_addresses", addressesBefore).affected_rows();
    // Removes used codes and those created at or before the bound. claim_export demands a time
    // after the same bound, so a code that could still be claimed is not deleted.
    result.exportCodesPurged =
        tx.exec_prepared("purge_exports", rules::ExportCodeCreatedAfter(now, rules_)).affected_rows();
    return result;
  });
}

// Lists runs with status 2 that ReviewScore has not marked as reviewed. The last column tells
// whether a held score with the claimed value exists for the user; the replayed score is absent if
// the verdict had none.
StoreResult<std::vector<FlaggedRun>> PostgresStore::ListFlagged() {
  return Read<pqxx::nontransaction, std::vector<FlaggedRun>>("list flagged", [&](pqxx::nontransaction& tx) {
    std::vector<FlaggedRun> rows;
    for (const auto& r : tx.exec_prepared("flagged")) {
      FlaggedRun row{r[0].as<std::string>(), r[1].as<double>(), std::nullopt, r[3].as<Millis>(), r[4].as<bool>()};
      if (!r[2].is_null()) row.replayed = r[2].as<double>();
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

// Ordered by score, then by the earlier time, then by user id, so equal scores come out in the
// same order on each load. Banned users are left out by the query, so lifting a ban brings their
// row back.
StoreResult<std::vector<KeptScore>> PostgresStore::LoadWeek(int week) {
  return Read<pqxx::nontransaction, std::vector<KeptScore>>("load week", [&](pqxx::nontransaction& tx) {
    std::vector<KeptScore> rows;
    for (const auto& r : tx.exec_prepared("load_week", week)) {
      const auto user = r[0].as<UserId>();
      rows.push_back(KeptScore{user, user, r[1].as<double>(), r[2].as<Millis>()});
    }
    return rows;
  });
}

// Settles the score by hand. Approving moves its held copies to the kept scores; rejecting drops
// those copies and takes the kept ones off the board. Either way the matching runs are marked
// reviewed and leave the list of ListFlagged.
StoreResult<AdminOutcome> PostgresStore::ReviewScore(std::string_view name, double score, bool approve, Millis now) {
  (void)now;
  return Write<AdminOutcome>("review score", [&](pqxx::work& tx) {
    const std::optional<UserRow> user = OneUser(tx.exec_prepared("lock_user", View(name)));
    if (!user) return AdminOutcome::kUnknownUser;
    const auto held = IdsAndTimes(tx.exec_prepared("held_of_score", user->id, Real(score)));
    const auto onBoard = IdsAndTimes(tx.exec_prepared("kept_of_score", user->id, Real(score)));
    const bool flagCleared = tx.exec_prepared("review_runs", user->id, Real(score)).affected_rows() > 0;
    // Nothing held, no flag to clear, and for a rejection nothing on the board either: the call
    // then draws no version and records no event. When approving, a score already on the board is
    // as it should be and does not count as a change.
    if (held.empty() && (approve || onBoard.empty()) && !flagCleared) return AdminOutcome::kUnchanged;
    for (const auto& [id, reached] : held) {
      // held_of_score returns held rows of any status, so approving also brings back a score that
      // was rejected before. It enters with its original time but as a new entry with a new id.
      tx.exec_prepared("drop_held", id);
      if (approve) KeepScoreOfWeek(tx, *user, score, reached, rules_);
    }
    if (!approve) {
      std::vector<EntryId> gone;
      for (const auto& [id, reached] : onBoard) {
        // The score moves to held_scores as rejected and takes its old entry id along, which
        // LoadUserLeaderboard later reports as withdrawn. Without the id a reader could not tell
        // which entry has to go.
        tx.exec_prepared("hold_score", user->id, Real(score), reached, static_cast<int>(RunStatus::kRejected), id);
        gone.push_back(id);
      }
      DeleteScores(tx, gone);
      // Off its week's board too (the follower's recheck reloads it).
      tx.exec_prepared("drop_week_best", user->id, Real(score));
    }
    // Read again after the changes above, and drawn last: approving may already have made
    // standings in KeepScore, and this one, with the highest version, describes the final state.
    Standing(tx, user->id, user->name, user->banned, KeptScoresOf(tx, user->id));
    RecordEvent(tx, rules::kEventUser, user->id);
    return AdminOutcome::kDone;
  });
}

// Answers by position: element i tells whether a verified run backs pair i. The statement numbers
// the pairs and sorts by that number, so duplicates get an answer each and the result is as long
// as the input.
StoreResult<std::vector<bool>> PostgresStore::VerifiedScores(const std::vector<std::pair<UserId, double>>& scores) {
  return Read<pqxx::nontransaction, std::vector<bool>>("verified scores", [&](pqxx::nontransaction& tx) {
    std::vector<bool> verified;
    if (scores.empty()) return verified;
    std::vector<std::int64_t> users;
    std::string values = "{";
    for (const auto& [user, score] : scores) {
      users.push_back(user);
      // The text starts as "{", of size 1, so the first value gets no comma: "{5", then "{5,7".
      // Real keeps the value exact, which the comparison with the claimed score needs.
      values += (values.size() > 1 ? "," : "") + Real(score);
    }
    for (const auto& r : tx.exec_prepared("verified_scores", IdArray(users), values + "}")) verified.push_back(r[0].as<bool>());
    return verified;
  });
}

// Nullopt stands for no score in that week, an unknown user or a banned one; the query does not
// tell them apart.
StoreResult<std::optional<KeptScore>> PostgresStore::LoadUserWeekBest(UserId user, int week) {
  return Read<pqxx::nontransaction, std::optional<KeptScore>>("load week best", [&](pqxx::nontransaction& tx) {
    std::optional<KeptScore> best;
    const pqxx::result r = tx.exec_prepared("user_week_best", week, user);
    if (!r.empty()) best = KeptScore{user, user, r[0][0].as<double>(), r[0][1].as<Millis>()};
    return best;
  });
}

// Newest week first, with the number of users on its board. Banned users are not counted, so a
// week that only they played in is missing from the list.
StoreResult<std::vector<std::pair<int, std::int64_t>>> PostgresStore::ListWeeks(int limit) {
  using Rows = std::vector<std::pair<int, std::int64_t>>;
  return Read<pqxx::nontransaction, Rows>("list weeks", [&](pqxx::nontransaction& tx) {
    Rows weeks;
    for (const auto& r : tx.exec_prepared("list_weeks", limit)) weeks.emplace_back(r[0].as<int>(), r[1].as<std::int64_t>());
    return weeks;
  });
}

// Unknown ids are left out and the order is not that of the input, so callers must match by the id
// in each pair and not by position. Banned users are included.
StoreResult<std::vector<std::pair<UserId, std::string>>> PostgresStore::UserNames(const std::vector<UserId>& users) {
  using Rows = std::vector<std::pair<UserId, std::string>>;
  return Read<pqxx::nontransaction, Rows>("read names", [&](pqxx::nontransaction& tx) {
    Rows names;
    if (users.empty()) return names;
    for (const auto& r : tx.exec_prepared("user_names", IdArray(users))) {
      names.emplace_back(r[0].as<UserId>(), r[1].as<std::string>());
    }
    return names;
  });
}

}  // namespace server
