// The store for more than one server instance: PostgreSQL, through a pool of
// connections per instance, prepared statements only.
//
// Every operation is one transaction at READ COMMITTED that first locks the
// rows its rule depends on (SELECT ... FOR UPDATE on the user, both users of
// an import merge in id order, the treat code), so two instances that handle
// the same user, code or name at once are serialized by the database and
// each sees the other's committed change: one rename wins, a code is
// redeemed once, the ten best stay ten. A name taken by a concurrent insert
// is caught by the unique index; a deadlock or serialization failure rolls
// back and the whole transaction runs again (a few times, then the error).
// In a commit group (CommitGroup.h) an operation is a savepoint of the
// group's transaction instead, and only it runs again from its savepoint.
//
// When the database is down each operation fails at once with an error (the
// endpoints answer "Connection failed"), and the pool reconnects by itself.
//
// Every change of a user's leaderboard state also bumps that user's version
// and returns its whole standing (LeaderboardChange::standings), for the
// rank index that all instances share; see StandingJournal.
#pragma once

#include <memory>
#include <string>

#include "server/store/PostgresPool.h"
#include "server/store/StandingJournal.h"
#include "server/store/Store.h"

namespace server {

struct PostgresStoreOptions {
  pg::PoolOptions pool;
  StoreRules rules;
  // false for admin commands: a schema other than this binary's is refused,
  // never migrated.
  bool migrate = true;
};

class PostgresStore final : public Store, public StandingJournal {
 public:
  // Connects and migrates the database; the error says why it cannot be
  // used.
  static engine::Result<std::unique_ptr<PostgresStore>> Open(const PostgresStoreOptions& options);
  ~PostgresStore() override;

  // A group holds one pooled connection and its transaction from its first
  // change to its end; the row locks its changes take are held until then.
  void BeginGroup() override;
  StoreResult<GroupCommit> EndGroup() override;

  StoreResult<NameResult> SetUserName(std::string_view name, std::string_view oldName, Millis now) override;
  StoreResult<ScoreResult> SubmitScore(std::string_view name, double score, Millis now) override;
  StoreResult<UserScores> FindUserScores(std::string_view name) override;
  StoreResult<ExportOutcome> StoreExport(std::string_view name, const BackupRecord& record,
                                         const std::function<std::string()>& newCode, Millis now) override;
  StoreResult<BackupOutcome> StoreAutomaticBackup(std::string_view name, const BackupRecord& record,
                                                  Millis now) override;
  StoreResult<ImportResult> ImportBackup(std::string_view name, std::string_view oldName, std::string_view code,
                                         Millis now) override;
  StoreResult<TreatResult> RedeemTreatCode(std::string_view code, std::string_view name,
                                           std::string_view clientAddress, Millis now) override;
  StoreResult<std::optional<std::string>> CurrentVersion() override;

  StoreResult<std::optional<std::string>> FindAccountKey(std::string_view name) override;
  StoreResult<bool> ClaimSignature(std::string_view token, Millis now, Millis expiresMs) override;
  StoreResult<AdminOutcome> SetAccountKey(std::string_view name, std::string_view key) override;

  StoreResult<LeaderboardSnapshot> LoadLeaderboard() override;
  StoreResult<UserLeaderboard> LoadUserLeaderboard(UserId user) override;
  StoreResult<std::int64_t> LastAdminEvent() override;
  StoreResult<std::vector<AdminEvent>> AdminEventsAfter(std::int64_t seq) override;

  StoreResult<AdminOutcome> SetBanned(std::string_view name, bool banned) override;
  StoreResult<AdminOutcome> AdminRename(std::string_view oldName, std::string_view newName, Millis now) override;
  StoreResult<bool> CreateTreatCode(const TreatCode& code) override;
  StoreResult<std::vector<TreatCode>> ListTreatCodes() override;
  StoreResult<bool> RevokeTreatCode(std::string_view code, Millis now) override;
  StoreResult<bool> SetVersion(std::string_view version) override;
  StoreResult<StoreStats> Stats(Millis now) override;
  StoreResult<std::vector<std::pair<std::string, double>>> Top(int count) override;
  StoreResult<std::vector<std::pair<std::string, double>>> SearchUsers(std::string_view prefix, int limit) override;

  StoreResult<RunOutcome> SubmitRun(const RunSubmission& run, const RunLimits& limits, Millis now) override;
  StoreResult<std::optional<RunJob>> TakeRunJob(Millis now, Millis lease) override;
  StoreResult<ScoreResult> FinishRun(std::int64_t run, const RunVerdict& verdict, Millis window,
                                           Millis now) override;
  StoreResult<ScoreResult> SubmitCheckedScore(std::string_view name, double score, Millis window, Millis now) override;
  StoreResult<std::vector<FlaggedRun>> ListFlagged() override;
  StoreResult<AdminOutcome> ReviewScore(std::string_view name, double score, bool approve, Millis now) override;
  StoreResult<std::vector<bool>> VerifiedScores(const std::vector<std::pair<UserId, double>>& scores) override;
  StoreResult<PlayerData> LoadPlayer(std::string_view name) override;
  StoreResult<AdminOutcome> DeleteUser(std::string_view name) override;
  StoreResult<std::optional<int>> DeleteScore(std::string_view name, double score) override;
  StoreResult<RetentionResult> PurgeExpired(Millis addressesBefore, Millis now) override;
  StoreResult<std::vector<KeptScore>> LoadWeek(int week) override;
  StoreResult<std::optional<KeptScore>> LoadUserWeekBest(UserId user, int week) override;
  StoreResult<std::vector<std::pair<int, std::int64_t>>> ListWeeks(int limit) override;
  StoreResult<std::vector<std::pair<UserId, std::string>>> UserNames(const std::vector<UserId>& users) override;

  StoreResult<std::vector<UserStanding>> StandingsAfter(UserId after, int limit) override;
  StoreResult<std::vector<UserStanding>> UnconfirmedStandings(int olderThanMs, int limit) override;
  StoreResult<bool> ConfirmStandings(const std::vector<std::pair<UserId, std::int64_t>>& held) override;
  StoreResult<Newest> NewestStanding() override;
  StoreResult<std::string> Generation() override;

 private:
  explicit PostgresStore(const PostgresStoreOptions& options);

  // Runs `fn(pqxx::work&)` in one read-committed transaction, again after a
  // deadlock, serialization failure or a lost race for a unique name, and
  // once more on a fresh connection when a pooled one turned out broken.
  template <class T, class Fn>
  StoreResult<T> Write(const char* what, Fn&& fn);
  // The same inside this thread's commit group: a savepoint a change, run
  // again from its savepoint after a lost race.
  template <class T, class Fn>
  StoreResult<T> GroupedWrite(const char* what, Fn&& fn);
  // One consistent read in `Tx`: a single statement runs without a
  // transaction (pqxx::nontransaction), several in one repeatable-read,
  // read-only transaction.
  template <class Tx, class T, class Fn>
  StoreResult<T> Read(const char* what, Fn&& fn);

  StoreRules rules_;
  pg::Pool pool_;
};

}  // namespace server
