// Every decision of the store's operations, as pure functions over the plain
// rows a store has read. Each store keeps its own transaction, locking and
// SQL: it reads the rows a rule needs (locked where several instances could
// race), asks the rule, and writes what the rule decided. So both back ends
// decide the same way, and the rules are tested without a database.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Types.h"
#include "server/store/Store.h"

namespace server::rules {

// --- the leaderboard order ----------------------------------------------

// Higher scores first; equal scores by the time they were reached, earlier
// first; then by entry id. For anything with score, reachedMs and id (a
// kept score, an index entry). The shared rank index encodes the same order
// in its members' bytes (RedisRankIndex::Member).
template <class A, class B>
constexpr bool LeaderboardBefore(const A& a, const B& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.reachedMs != b.reachedMs) return a.reachedMs < b.reachedMs;
  return a.id < b.id;
}

// The same order in the stores' SQL, over the columns score, reached_ms and
// id of the table `prefix` names ("s." or ""): a string literal, so it joins
// the statement texts.
#define LUNADRIFT_SQL_LEADERBOARD_ORDER(prefix) prefix "score DESC, " prefix "reached_ms, " prefix "id"

// --- the rows the rules read --------------------------------------------

struct UserRow {
  UserId id = 0;
  std::string name;
  bool banned = false;
  std::optional<Millis> renamedMs;
  std::optional<Millis> lastExportMs;
};

// Names compare ignoring ASCII letter case (all a username can hold).
bool SameName(std::string_view a, std::string_view b);

// How the stores keep an admin event's kind.
enum AdminEventKind : int { kEventUser = 0, kEventVersion = 1, kEventScoreRemoved = 2, kEventUserDeleted = 3 };
AdminEvent::Kind EventKind(std::int64_t stored);

// Fresh codes drawn for one export before the store gives up (a collision
// of 12 random characters is all but impossible).
inline constexpr int kExportCodeAttempts = 8;

// --- usernames ------------------------------------------------------------

// A create (no registered old name): taken when another user holds it.
NameOutcome CreateOutcome(bool nameHeld);
// A rename of `old` to `name`, which `holder` (if any) holds now: kRenamed
// when the store is to rename.
NameOutcome RenameOutcome(const UserRow& old, const std::optional<UserRow>& holder, std::string_view name, Millis now,
                          const StoreRules& rules);

// --- the ten best ----------------------------------------------------------

// Why `user` cannot upload, or nullopt when it can.
std::optional<ScoreOutcome> ScoreRefusal(const std::optional<UserRow>& user);
// Whether `score` enters `kept` (the user's kept scores, in any order): a
// score equal to the lowest kept one ranks below it (it came later), so
// only a strictly higher one displaces it when all are taken.
bool EntersKept(const std::vector<KeptScore>& kept, double score, const StoreRules& rules);

// The user's kept scores after a change: what stays (in leaderboard order)
// and what falls off beyond the best `keptPerUser`. The rules take scores
// in any order; the stores read them in leaderboard order
// (LUNADRIFT_SQL_LEADERBOARD_ORDER) where a reader needs them sorted.
struct KeptPlan {
  std::vector<KeptScore> kept;
  std::vector<KeptScore> gone;
};
KeptPlan Keep(std::vector<KeptScore> scores, const StoreRules& rules);
// `kept` with the new entry `added` in its place.
KeptPlan KeepWith(std::vector<KeptScore> kept, const KeptScore& added, const StoreRules& rules);

// --- backups ----------------------------------------------------------------

// kStored when the export may go ahead: a known user, not banned, whose
// last export is at least the export interval old.
ExportOutcome ExportDecision(const std::optional<UserRow>& user, Millis now, const StoreRules& rules);
BackupOutcome AutomaticBackupDecision(const std::optional<UserRow>& user);

// --- import -------------------------------------------------------------------

// Why importing for `user` fails before its code is looked at, or nullopt.
std::optional<ImportOutcome> ImportRefusal(const std::optional<UserRow>& user);
// The oldest creation time an export code may have to be redeemed now.
Millis ExportCodeCreatedAfter(Millis now, const StoreRules& rules);
// Whether the device's old account joins the imported one.
bool MergesOld(const UserRow& user, const std::optional<UserRow>& old);

// The merge of the old account into the imported one: the old account's kept
// scores move over and the best of both stay; the high score reported back
// is the best of the backup's, the old account's kept scores and its last
// automatic backup.
struct MergePlan {
  LeaderboardChange change;      // moved scores removed and added, what fell off removed
  std::vector<EntryId> gone;     // to delete, after the move
  std::vector<KeptScore> kept;   // the user's kept scores afterwards
  double highScore = 0;
};
// `oldBackupHigh` is nullopt when the old account has no automatic backup.
MergePlan PlanMerge(const UserRow& user, const std::vector<KeptScore>& userKept,
                    const std::vector<KeptScore>& oldKept, std::optional<double> oldBackupHigh,
                    double importedHighScore, const StoreRules& rules);

// The answer of an import that redeemed its code: the user's name as
// registered, the backup's record, and, when the old account was merged,
// the merge's high score and change (moved out of `merged`).
ImportResult Imported(const UserRow& user, BackupRecord record, MergePlan* merged);

// --- treat codes ----------------------------------------------------------------

// Who redeems a code: the registered user (a name was given and found), else
// the client address. nullopt when the user is banned.
std::optional<std::string> Redeemer(const std::optional<UserRow>& user, std::string_view clientAddress);
// The redeemer text of a registered user's redemptions.
std::string UserRedeemer(UserId user);

// --- admin commands on player data -------------------------------------------

// After an admin removed kept scores: the best of `kept` (leaderboard order)
// reached in `week`, to stand as the user's best of that week instead of a
// removed one; nullopt when none was.
std::optional<KeptScore> BestOfWeek(const std::vector<KeptScore>& kept, int week);
// A code that still has a use left and has not expired.
bool CodeUsable(long long uses, long long maxUses, Millis expiresMs, Millis now);

// --- admin commands ---------------------------------------------------------------

// kDone when the ban or unban is to be written.
AdminOutcome BanDecision(const std::optional<UserRow>& user, bool banned);
// kDone when `user` is to be renamed to `newName` (no waiting time), which
// `holder` holds now.
AdminOutcome AdminRenameDecision(const std::optional<UserRow>& user, const std::optional<UserRow>& holder,
                                 std::string_view newName);

// --- replayed runs ------------------------------------------------------------------

// Why a run is not queued, or nullopt when it is. `queued` counts the runs
// waiting for a verifier, `recent` the user's runs of the last minute.
// kUnverifiable runs are still stored (a build without a verifier).
std::optional<RunOutcome> RunRefusal(const std::optional<UserRow>& user, bool verifiable, long long queued,
                                     long long recent, const RunLimits& limits);
// The start of the minute whose runs count against a user's limit.
inline Millis RunsCountedSince(Millis now) { return now - 60'000; }
// What a verdict makes of its run: verified only when it played to exactly
// the score the run claims; a run that played to anything else is rejected.
RunStatus JudgedStatus(const RunVerdict& verdict, double claimed);
// What an above-threshold score becomes given the run that matches it best
// (verified first, then rejected; nullopt: none): kVerified is kept at once,
// kRejected and kPending are held.
RunStatus ScoreStatusFor(std::optional<RunStatus> matched);
// The replays kept for a look (failed, rejected, unverifiable runs): those
// of the newest this many runs; a verified run's replay goes at once.
inline constexpr std::int64_t kKeptReplays = 10'000;
// The held scores a user keeps; beyond them the oldest go.
inline constexpr int kHeldPerUser = 20;

}  // namespace server::rules
