// Store: everything the score server keeps, behind one interface so that a
// second back end (a database server shared by several instances) can take
// SQLite's place. Each game-facing operation applies one whole rule in one
// transaction: it either commits completely or changes nothing and returns an
// error, which the endpoints answer as "Connection failed".
//
// Operations that change the leaderboard return what they changed
// (LeaderboardChange) so that the caller can bring its rank index up to date
// after the commit. Names are compared ignoring ASCII letter case; usernames
// hold only letters and digits, so that is all the case folding they need.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Result.h"
#include "server/Types.h"

namespace server {

template <class T>
using StoreResult = engine::Result<T>;

// One kept score: a user's score among that user's best, on the leaderboard.
struct KeptScore {
  EntryId id = 0;
  UserId user = 0;
  double score = 0;
  Millis reachedMs = 0;  // when it was uploaded: earlier ranks first among equals
  bool operator==(const KeptScore&) const = default;
};

// A user's whole leaderboard state right after a commit, stamped with a
// version that grows with every change of that user. A rank index shared by
// several server instances applies whole states and keeps the newest
// version of each user, so changes that reach it late, twice or out of
// order still leave it right. Stores for a single process leave it out.
struct UserStanding {
  UserId user = 0;
  std::int64_t version = 0;
  std::string name;
  bool banned = false;            // then none of its scores is on the leaderboard
  std::vector<KeptScore> scores;  // every kept score of the user
  bool operator==(const UserStanding&) const = default;
};

// What one commit changed on the leaderboard. A moved score (an import
// merge) is removed under its old user and added under its new one.
struct LeaderboardChange {
  std::vector<KeptScore> removed;
  std::vector<KeptScore> added;
  std::vector<std::pair<UserId, std::string>> names;  // users whose shown name is new
  std::vector<UserStanding> standings;                // the same change as whole states, when the store versions them
  // Users whose held scores changed (scores waiting for their run's
  // replay): only their own rank answers see it, not the leaderboard.
  std::vector<UserId> held;
  bool Empty() const {
    return removed.empty() && added.empty() && names.empty() && standings.empty() && held.empty();
  }
};

// The player's progress as a backup carries it.
struct BackupRecord {
  std::string version;
  long long termsAgree = -1;
  double highScore = 0;
  double totalCollectibles = 0;
  bool aboutReward = false;
  std::array<bool, 20> unlocks{};
  bool operator==(const BackupRecord&) const = default;
};

// The fixed rules of the game's online side.
struct StoreRules {
  int keptPerUser = 10;
  Millis renameInterval = 7 * kMillisPerDay;
  Millis exportInterval = kMillisPerDay;
  Millis exportCodeLifetime = kMillisPerDay;
};

enum class NameOutcome { kCreated, kRenamed, kUnchanged, kTaken, kTooSoon, kBanned };
struct NameResult {
  NameOutcome outcome = NameOutcome::kTaken;
  LeaderboardChange change;
  std::string accountKey;  // kCreated: the new account's key, which only its creator learns
};

// A player's best score reached in one ISO week (UTC; server/IsoWeek.h
// names weeks), kept apart from the kept ten: a week's best stays on that
// week's board when better scores later push it out of the kept ten. Its
// `best.id` is the user id: one entry per player and week, and equal scores
// order by time, then user.
struct WeekBest {
  int week = 0;
  KeptScore best;
  bool operator==(const WeekBest&) const = default;
};

enum class ScoreOutcome { kKept, kNotKept, kBanned, kUnknownUser };
struct ScoreResult {
  ScoreOutcome outcome = ScoreOutcome::kUnknownUser;
  LeaderboardChange change;
  // Set when the score raised the player's best of its week (kept among
  // the ten or not).
  std::optional<WeekBest> weekBest;
};

// A user's kept scores, for the rank answers.
struct UserScores {
  bool found = false;
  bool banned = false;
  UserId id = 0;
  std::vector<double> kept;
  bool Holds(double score) const;
};

enum class ExportOutcome { kStored, kTooSoon, kBanned, kUnknownUser };
enum class BackupOutcome { kStored, kBanned, kUnknownUser };

enum class ImportOutcome { kImported, kInvalidCode, kBanned };
struct ImportResult {
  ImportOutcome outcome = ImportOutcome::kInvalidCode;
  std::string username;  // as registered
  BackupRecord record;   // high score already merged
  LeaderboardChange change;
};

enum class TreatOutcome { kGranted, kInvalid, kBanned };
struct TreatResult {
  TreatOutcome outcome = TreatOutcome::kInvalid;
  double amount = 0;
};

struct TreatCode {
  std::string code;
  double amount = 0;
  int maxUses = 1;
  int uses = 0;
  Millis createdMs = 0;
  Millis expiresMs = 0;
};

struct StoreStats {
  long long users = 0;
  long long bannedUsers = 0;
  long long keptScores = 0;
  long long backups = 0;      // manual exports plus automatic backups
  long long exportCodes = 0;  // still redeemable
  long long treatCodes = 0;
};

// Everything the rank index is built from at start: the kept scores of users
// who are not banned, and those users' names.
struct LeaderboardSnapshot {
  std::vector<KeptScore> scores;  // ordered by score (high first), time, id
  std::vector<std::pair<UserId, std::string>> names;
};

// Takes the same content as a store reads it, without a copy in between:
// first an upper bound of the kept scores (for one allocation), then the
// scores in no particular order, then the names of their users, each once.
// All of one read transaction.
class LeaderboardSink {
 public:
  virtual ~LeaderboardSink() = default;
  virtual void Expect(std::size_t scores) = 0;
  // False stops the read; the read then fails.
  virtual bool Score(const KeptScore& score) = 0;
  virtual void Name(UserId user, std::string name) = 0;
};

// One user's leaderboard state, read when an admin command changed the user.
struct UserLeaderboard {
  bool found = false;
  bool banned = false;
  std::string name;
  std::vector<KeptScore> scores;
  std::int64_t version = 0;  // the UserStanding version, 0 from stores that keep none
  // Scores an admin took off the board (rejected): a running server's
  // index drops them.
  std::vector<KeptScore> withdrawn;
};

// Changes made outside the server process (admin commands) that the running
// server must pick up: a user's name or ban, or the version text.
struct AdminEvent {
  // kScoreRemoved: one kept score an admin took away (a score delete or a
  // user delete), always followed in the same commit by the user's
  // kUser or kUserDeleted event; kUserDeleted: the user is gone.
  enum class Kind { kUser, kVersion, kScoreRemoved, kUserDeleted };
  std::int64_t seq = 0;
  Kind kind = Kind::kUser;
  UserId user = 0;
  KeptScore removed;         // kScoreRemoved
  std::int64_t version = 0;  // kUserDeleted: the standing version of the removal (0 from stores that keep none)
};

enum class AdminOutcome { kDone, kUnknownUser, kTaken, kUnchanged };

// --- replayed runs ---------------------------------------------------------
//
// A score above the verification threshold reaches the public leaderboard
// only once a replay of its run, sent by the same user, played to it. Until
// then it is held: kept apart from the kept scores (so the rank index,
// pages, rank one and import merges never see it) and counted only in the
// owner's own rank answers. A run is matched to a score when the user is
// the same, the run claims exactly that score, and the run arrived within
// the match window of the score.

enum class RunStatus : int { kPending = 0, kVerified = 1, kRejected = 2, kUnverifiable = 3, kFailed = 4 };
const char* RunStatusName(RunStatus status);  // "pending", "verified", ...

struct RunSubmission {
  std::string_view name;
  double claimed = 0;
  std::string_view buildId;
  std::string_view digest;  // lower-case hex SHA-256 of `replay`: the same bytes twice count once
  std::string_view replay;
  // False when no verifier plays this build: the run is kept as
  // unverifiable and never queued.
  bool verifiable = true;
};

struct RunLimits {
  int maxQueued = 1000;        // runs waiting for a verifier, over every instance
  int perUserPerMinute = 10;   // runs one user may send in a minute
};

enum class RunOutcome { kTaken, kDuplicate, kUnknownUser, kBanned, kQueueFull, kRateLimited, kUnverifiable };

// A run for a verifier: taken by one worker for the lease time; a worker
// that dies leaves it to be taken again once the lease ends.
struct RunJob {
  std::int64_t id = 0;
  std::string buildId;
  std::string replay;
};

struct RunVerdict {
  RunStatus status = RunStatus::kFailed;  // kVerified, kRejected or kFailed
  std::optional<double> score;            // what the run played to, when it played
  std::string detail;                     // why, for a failed or rejected run
};

// A user with a run that played to something other than it claimed, and
// no admin decision yet on that score.
struct FlaggedRun {
  std::string name;
  double claimed = 0;
  std::optional<double> replayed;
  Millis receivedMs = 0;
  bool scoreHeld = false;  // the claimed score is held (not on the board)
};

// Everything stored about one player, for the admin's show and export (a
// data-protection request). Never a secret of the server's.
struct PlayerData {
  struct Score {
    KeptScore kept;
    std::int64_t rank = 0;  // on the leaderboard now; 0 while the user is banned
  };
  struct Export {
    std::string code;  // the player's own download code
    Millis createdMs = 0;
    std::optional<Millis> usedMs;
    BackupRecord record;
  };
  struct Redemption {
    std::string code;
    double amount = 0;
    Millis redeemedMs = 0;
  };
  bool found = false;
  UserId id = 0;
  std::string name;
  Millis createdMs = 0;
  std::optional<Millis> renamedMs;  // the last rename
  bool banned = false;
  std::optional<Millis> lastExportMs;
  std::vector<Score> scores;  // leaderboard order
  std::vector<Export> exports;
  std::optional<Millis> automaticBackupMs;
  BackupRecord automaticBackup;  // when automaticBackupMs is set
  std::vector<Redemption> redemptions;
  std::optional<bool> hasAccountKey;  // nullopt: the store keeps no account keys
  // The runs the player sent (submitRun) and the scores held for them.
  struct Run {
    double claimed = 0;
    RunStatus status = RunStatus::kPending;
    std::optional<double> replayed;
    Millis receivedMs = 0;
  };
  struct Held {
    double score = 0;
    Millis reachedMs = 0;
    RunStatus status = RunStatus::kPending;
  };
  std::vector<Run> runs;
  std::vector<Held> held;
};

// What one run of the retention job removed; ran is false when another
// instance holds the job's lock.
struct RetentionResult {
  bool ran = true;
  long long addressesCleared = 0;
  long long exportCodesPurged = 0;
};

// Whether the store takes changes (for readiness checks). Not writable after
// trouble only a restart may clear: the database file deleted or replaced
// while open, a failed sync (the file's state is unknown until the restart's
// recovery reads it back). `reason` says which.
struct StoreHealth {
  bool writable = true;
  std::string reason;
};

// What one group commit held: the changes it made durable together.
struct GroupCommit {
  int changes = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Any thread, cheap (no database access).
  virtual StoreHealth Health() const { return {}; }

  // --- group commit (CommitGroup.h drives these) -----------------------

  // From BeginGroup to EndGroup on one thread, the changes that thread
  // makes share one transaction, each its own savepoint: a change that
  // fails rolls back only itself and returns its error, a change that
  // returns is part of the group, but durable only once EndGroup has
  // succeeded. An error from EndGroup means the group's changes are not
  // there (after a failed sync: not known to be). A store that does not
  // group commits each change by itself, and EndGroup has nothing to do.
  // EndGroup without a BeginGroup on the thread commits nothing.
  virtual void BeginGroup() {}
  virtual StoreResult<GroupCommit> EndGroup() { return StoreResult<GroupCommit>::Ok(GroupCommit{}); }

  // --- the game's requests ---------------------------------------------

  // Creates `name`, or renames `oldName` to it when `oldName` is registered.
  virtual StoreResult<NameResult> SetUserName(std::string_view name, std::string_view oldName, Millis now) = 0;
  // Offers a score to the user's kept scores (the ten best).
  virtual StoreResult<ScoreResult> SubmitScore(std::string_view name, double score, Millis now) = 0;
  virtual StoreResult<UserScores> FindUserScores(std::string_view name) = 0;
  // Stores an export under the fresh code `newCode()` gives (called again if
  // a code is already in use).
  virtual StoreResult<ExportOutcome> StoreExport(std::string_view name, const BackupRecord& record,
                                                 const std::function<std::string()>& newCode, Millis now) = 0;
  virtual StoreResult<BackupOutcome> StoreAutomaticBackup(std::string_view name, const BackupRecord& record,
                                                          Millis now) = 0;
  // Redeems an export code of `name`; when `oldName` is another registered
  // user, that user's kept scores move to `name` (the best are kept).
  virtual StoreResult<ImportResult> ImportBackup(std::string_view name, std::string_view oldName,
                                                 std::string_view code, Millis now) = 0;
  // Redeems a treat code for the registered user `name`, or for the client
  // address when `name` is empty or unknown.
  virtual StoreResult<TreatResult> RedeemTreatCode(std::string_view code, std::string_view name,
                                                   std::string_view clientAddress, Millis now) = 0;
  // The version text set by the admin command; nullopt when none was set.
  virtual StoreResult<std::optional<std::string>> CurrentVersion() = 0;

  // --- account keys ----------------------------------------------------

  // The key of the registered user `name`; nullopt when the user is unknown
  // or has none (made before keys were issued, and given none since).
  virtual StoreResult<std::optional<std::string>> FindAccountKey(std::string_view name) {
    (void)name;
    return StoreResult<std::optional<std::string>>::Error("account keys: not kept by this store");
  }
  // Records one use of an account signature (`token` names the account, the
  // time and the signature) until `expiresMs`, dropping records that expired
  // by `now`; false when the token is recorded already. A store that
  // several servers share records it where they all see it, so a request
  // replayed to another server is refused too.
  virtual StoreResult<bool> ClaimSignature(std::string_view token, Millis now, Millis expiresMs) {
    (void)token, (void)now, (void)expiresMs;
    return StoreResult<bool>::Error("account signatures: not kept by this store");
  }
  // Admin: gives the user `key` in place of the key it had, if any.
  virtual StoreResult<AdminOutcome> SetAccountKey(std::string_view name, std::string_view key) {
    (void)name, (void)key;
    return StoreResult<AdminOutcome>::Error("account keys: not kept by this store");
  }

  // --- the rank index and admin changes --------------------------------

  virtual StoreResult<LeaderboardSnapshot> LoadLeaderboard() = 0;
  // The same content handed to `sink` row by row. A store without a reader
  // of its own copies the snapshot into it.
  virtual StoreResult<bool> ReadLeaderboard(LeaderboardSink& sink) {
    auto snapshot = LoadLeaderboard();
    if (!snapshot) return StoreResult<bool>::Error(snapshot.error());
    sink.Expect(snapshot.value().scores.size());
    for (const KeptScore& score : snapshot.value().scores) {
      if (!sink.Score(score)) return StoreResult<bool>::Error("load leaderboard: stopped");
    }
    for (auto& [user, name] : snapshot.value().names) sink.Name(user, std::move(name));
    return StoreResult<bool>::Ok(true);
  }
  virtual StoreResult<UserLeaderboard> LoadUserLeaderboard(UserId user) = 0;
  // The newest event's sequence number (0 when none).
  virtual StoreResult<std::int64_t> LastAdminEvent() = 0;
  virtual StoreResult<std::vector<AdminEvent>> AdminEventsAfter(std::int64_t seq) = 0;

  // --- admin commands (each also records an AdminEvent) ----------------

  virtual StoreResult<AdminOutcome> SetBanned(std::string_view name, bool banned) = 0;
  // A rename without the waiting time.
  virtual StoreResult<AdminOutcome> AdminRename(std::string_view oldName, std::string_view newName, Millis now) = 0;
  // False when the code exists already.
  virtual StoreResult<bool> CreateTreatCode(const TreatCode& code) = 0;
  virtual StoreResult<std::vector<TreatCode>> ListTreatCodes() = 0;
  // Ends a treat code now (its end date becomes `now` unless it ended
  // already); false when there is no such code.
  virtual StoreResult<bool> RevokeTreatCode(std::string_view code, Millis now) = 0;
  virtual StoreResult<bool> SetVersion(std::string_view version) = 0;
  virtual StoreResult<StoreStats> Stats(Millis now) = 0;
  virtual StoreResult<std::vector<std::pair<std::string, double>>> Top(int count) = 0;

  // --- player data (admin) ---------------------------------------------

  virtual StoreResult<PlayerData> LoadPlayer(std::string_view name) = 0;
  // Removes the user and every row of theirs in one transaction (records
  // kScoreRemoved events and a kUserDeleted event).
  virtual StoreResult<AdminOutcome> DeleteUser(std::string_view name) = 0;
  // Removes the user's kept scores equal to `score`: how many (0: none
  // was), nullopt for an unknown user.
  virtual StoreResult<std::optional<int>> DeleteScore(std::string_view name, double score) = 0;
  // Clears the client addresses of treat-code redemptions made before
  // `addressesBefore` and deletes used or expired exports (with their
  // codes), as of `now`.
  virtual StoreResult<RetentionResult> PurgeExpired(Millis addressesBefore, Millis now) = 0;

  // --- the public pages ------------------------------------------------

  // Users who are not banned whose name starts with `prefix` (letters and
  // digits only; ASCII case ignored), in name order, at most `limit`, each
  // with its best kept score (0 when it keeps none).
  virtual StoreResult<std::vector<std::pair<std::string, double>>> SearchUsers(std::string_view prefix,
                                                                               int limit) = 0;

  // --- replayed runs (see RunStatus) -------------------------------------
  // Stores without them answer every call with an error.

  virtual StoreResult<RunOutcome> SubmitRun(const RunSubmission& run, const RunLimits& limits, Millis now);
  // The oldest pending run whose lease has ended, leased now for `lease`.
  // A run taken `kRunAttempts` times without a verdict is failed instead.
  virtual StoreResult<std::optional<RunJob>> TakeRunJob(Millis now, Millis lease);
  // Records a verdict; a verified run puts its held score on the board, a
  // rejected one marks it rejected.
  virtual StoreResult<ScoreResult> FinishRun(std::int64_t run, const RunVerdict& verdict, Millis window,
                                                   Millis now);
  // updateScore above the threshold: kept at once when a verified run
  // matches, else held (pending, or rejected when a rejected run matches).
  virtual StoreResult<ScoreResult> SubmitCheckedScore(std::string_view name, double score, Millis window, Millis now);
  virtual StoreResult<std::vector<FlaggedRun>> ListFlagged();
  // An admin's decision on a user's score: approve puts a held score on the
  // board; reject takes it off (held or kept). Either clears the flag of
  // the runs that claimed it. Records an AdminEvent.
  virtual StoreResult<AdminOutcome> ReviewScore(std::string_view name, double score, bool approve, Millis now);
  // For each (user, score), whether a verified run of the user claimed it
  // (the public pages' mark). Stores without runs: none.
  virtual StoreResult<std::vector<bool>> VerifiedScores(const std::vector<std::pair<UserId, double>>& scores) {
    return StoreResult<std::vector<bool>>::Ok(std::vector<bool>(scores.size(), false));
  }
  // --- the weekly boards -----------------------------------------------

  // The week's bests of users who are not banned, in leaderboard order.
  virtual StoreResult<std::vector<KeptScore>> LoadWeek(int week) = 0;
  // The user's best of the week; nullopt when it has none or is banned.
  virtual StoreResult<std::optional<KeptScore>> LoadUserWeekBest(UserId user, int week) = 0;
  // The weeks holding bests of users who are not banned, newest first, each
  // with its count of players; at most `limit`.
  virtual StoreResult<std::vector<std::pair<int, std::int64_t>>> ListWeeks(int limit) = 0;
  // The shown names of those of `users` that exist.
  virtual StoreResult<std::vector<std::pair<UserId, std::string>>> UserNames(const std::vector<UserId>& users) = 0;
};

inline constexpr int kRunAttempts = 3;

}  // namespace server
