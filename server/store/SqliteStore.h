// The default store: one SQLite file in WAL mode with synchronous=FULL, so a
// change that was answered survives a crash or power cut. One connection
// writes (SQLite has one writer at a time; the server calls the writing
// operations from its single writer thread), a small pool of connections
// reads, concurrently with the writer. The writer thread runs the changes
// queued at once as a commit group (CommitGroup.h): one transaction, a
// savepoint a change, one sync for all.
//
// The writer stops for good (every change fails, Health says why, one error
// line) when the database's path no longer names the open file (checked
// before each change or group and every `watchMs`), or when a sync failed: after a
// failed fsync the kernel may have dropped the unwritten pages, so nothing
// written afterwards can be trusted; the restart's recovery decides what the
// file holds. A full disk is not fatal: the log of changes is checkpointed
// into the database and truncated as soon as that fits, so the changes come
// back once there is room for their data.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/store/SqliteDb.h"
#include "server/store/SqliteFiles.h"
#include "server/store/Store.h"
#include "server/store/UsedSignatures.h"

namespace server {

struct SqliteStoreOptions {
  std::filesystem::path path;
  int busyTimeoutMs = 5000;
  StoreRules rules;
  // false for admin commands: a missing file or a schema other than this
  // binary's is refused, never created or migrated.
  bool migrate = true;
  // How often the file checks run without changes (0: only before changes).
  int watchMs = 1000;
};

class SqliteStore final : public Store {
 public:
  // Opens (creating when missing) and migrates the database. The error says
  // why it cannot be used.
  static engine::Result<std::unique_ptr<SqliteStore>> Open(const SqliteStoreOptions& options);
  ~SqliteStore() override;

  StoreHealth Health() const override;
  // A group holds the writer from its first change to its end: other
  // threads' changes wait for it.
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
  StoreResult<bool> ReadLeaderboard(LeaderboardSink& sink) override;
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
  StoreResult<PlayerData> LoadPlayer(std::string_view name) override;
  StoreResult<AdminOutcome> DeleteUser(std::string_view name) override;
  StoreResult<std::optional<int>> DeleteScore(std::string_view name, double score) override;
  StoreResult<RetentionResult> PurgeExpired(Millis addressesBefore, Millis now) override;

  StoreResult<RunOutcome> SubmitRun(const RunSubmission& run, const RunLimits& limits, Millis now) override;
  StoreResult<std::optional<RunJob>> TakeRunJob(Millis now, Millis lease) override;
  StoreResult<ScoreResult> FinishRun(std::int64_t run, const RunVerdict& verdict, Millis window,
                                           Millis now) override;
  StoreResult<ScoreResult> SubmitCheckedScore(std::string_view name, double score, Millis window, Millis now) override;
  StoreResult<std::vector<FlaggedRun>> ListFlagged() override;
  StoreResult<AdminOutcome> ReviewScore(std::string_view name, double score, bool approve, Millis now) override;
  StoreResult<std::vector<bool>> VerifiedScores(const std::vector<std::pair<UserId, double>>& scores) override;
  StoreResult<std::vector<KeptScore>> LoadWeek(int week) override;
  StoreResult<std::optional<KeptScore>> LoadUserWeekBest(UserId user, int week) override;
  StoreResult<std::vector<std::pair<int, std::int64_t>>> ListWeeks(int limit) override;
  StoreResult<std::vector<std::pair<UserId, std::string>>> UserNames(const std::vector<UserId>& users) override;

 private:
  explicit SqliteStore(SqliteStoreOptions options);

  // A read connection from the pool, returned when the lease ends.
  class ReadLease;
  ReadLease Read();
  template <class T, class Fn>
  StoreResult<T> Write(const char* what, Fn&& fn);
  template <class T, class Fn>
  StoreResult<T> GroupedWrite(const char* what, Fn&& fn);
  template <class T, class Fn>
  StoreResult<T> ReadOnly(const char* what, Fn&& fn);
  // Under writeMutex_, after a statement or commit failed: a failed sync
  // stops the writer, a full disk leaves the log to give back.
  void AfterFailure(const sqlite::SqliteError& e, const char* lost);

  // Under writeMutex_: false (and the writer stopped) when a change must not
  // be tried.
  bool WriterUsable();
  void Stop(const std::string& reason);
  // Under writeMutex_: checkpoints the whole log into the database and
  // truncates it, after a full disk.
  void GiveBackLog();
  void Watch();
  static int AfterCommit(void* self, sqlite3* db, const char* name, int frames);

  SqliteStoreOptions options_;
  sqlite::FileIdentity files_;
  std::atomic<bool> stopped_{false};
  mutable std::mutex stopMutex_;
  std::string stopReason_;
  bool logOwed_ = false;             // under writeMutex_: a full disk left the log to give back
  bool checkpointSyncFailed_ = false;  // under writeMutex_
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool watchEnd_ = false;
  std::thread watch_;
  std::mutex writeMutex_;
  std::unique_ptr<sqlite::Connection> writer_;
  std::mutex readMutex_;
  std::vector<std::unique_ptr<sqlite::Connection>> idleReaders_;
  UsedSignatures usedSignatures_;
};

}  // namespace server
