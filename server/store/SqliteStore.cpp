/*
 * Keeps players, scores, runs, backups and codes in one SQLite database. Changes go through Write,
 * which runs them under writeMutex_ on the single writer connection: in a transaction of their
 * own, or, between BeginGroup and EndGroup on the same thread, as savepoints of one shared
 * transaction. Most reads go through ReadOnly, which leases a pooled connection and gives its
 * callback one snapshot. The rules namespace decides what is allowed and the methods carry it out,
 * reporting board changes in their result or as admin events. A failed sync or a replaced database
 * file stops further changes for the life of the store.
 */
#include "server/store/SqliteStore.h"

#include <chrono>
#include <algorithm>
#include <utility>

#include "protocol/AccountSig.h"
#include "server/IsoWeek.h"
#include "server/ServerLog.h"
#include "server/store/Migrations.h"
#include "server/store/Rules.h"
#include "server/store/UnlockText.h"
#include "server/telemetry/Metrics.h"
#include "server/store/SchemaPolicy.h"

namespace server {
namespace {

using sqlite::Connection;
using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;
using rules::UserRow;

// The commit group this thread has open on a store (CommitGroup.h).
struct ThreadGroup {
  // Null while the thread has no group; Write compares it with `this` to choose between its own
  // transaction and the group's.
  const SqliteStore* store = nullptr;
  bool begun = false;  // the group holds writeMutex_ and its transaction is open
  int changes = 0;     // savepoints released into it
  std::string lost;    // not empty: the transaction ended early, and why
  // Set when the group's transaction begins, not at BeginGroup, so the time measured leaves out
  // the wait for the writer.
  std::chrono::steady_clock::time_point started{};
};
// One group per thread, whichever store it is on. The lock a group holds belongs to this thread,
// so EndGroup has to be called on the thread that made the changes.
thread_local ThreadGroup tGroup;

// SQLite's own automatic checkpoint size, which the writer's commit hook
// keeps.
constexpr int kCheckpointFrames = 1000;

// These are extended result codes, which the connection reports because it turns them on when it
// opens. A failed sync is treated apart from other errors because a later sync that succeeds does
// not prove that the earlier data reached the disk.
bool IsSyncFailure(int code) { return code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_DIR_FSYNC; }

std::optional<UserRow> FindUser(Connection& db, std::string_view name) {
  Statement& s = db.Prepare("SELECT id, name, banned, renamed_ms, last_export_ms FROM users WHERE name = ?1");
  s.Bind(1, name);
  std::optional<UserRow> row;
  if (s.Step()) {
    // The name comes from the row, so the caller gets the stored spelling and not the one it asked
    // with. The two times stay unset when the column is NULL, which keeps "never" apart from time
    // 0.
    row = UserRow{s.Int(0), s.Text(1), s.Int(2) != 0, std::nullopt, std::nullopt};
    if (!s.IsNull(3)) row->renamedMs = s.Int(3);
    if (!s.IsNull(4)) row->lastExportMs = s.Int(4);
  }
  // Ends the read. A statement left on its row would keep the transaction's read open and stand in
  // the way of a checkpoint.
  s.Reset();
  return row;
}

std::optional<UserRow> FindUserById(Connection& db, UserId id) {
  Statement& s = db.Prepare("SELECT name, banned FROM users WHERE id = ?1");
  s.Bind(1, id);
  std::optional<UserRow> row;
  // The rename and export times are left unset here even when the row has them, so this result
  // must not go to a rule that looks at them; FindUser fills them in.
  if (s.Step()) row = UserRow{id, s.Text(0), s.Int(1) != 0, std::nullopt, std::nullopt};
  s.Reset();
  return row;
}

// A user's kept scores in leaderboard order (best first, earlier first).
std::vector<KeptScore> KeptScoresOf(Connection& db, UserId user) {
  // The macro's argument is the column prefix: empty here, "s." in the join of Top. Both queries
  // thereby share one definition of the board's order.
  Statement& s = db.Prepare(
      "SELECT id, score, reached_ms FROM scores WHERE user_id = ?1 ORDER BY " LUNADRIFT_SQL_LEADERBOARD_ORDER(""));
  s.Bind(1, user);
  std::vector<KeptScore> kept;
  while (s.Step()) kept.push_back(KeptScore{s.Int(0), user, s.Real(1), s.Int(2)});
  s.Reset();
  return kept;
}

KeptScore InsertScore(Connection& db, UserId user, double score, Millis reached) {
  db.Prepare("INSERT INTO scores(user_id, score, reached_ms) VALUES (?1, ?2, ?3)")
      .Bind(1, user)
      .Bind(2, score)
      .Bind(3, reached)
      .Run();
  // The new row's id is the entry id that the rest of the program knows the score by. It has to be
  // read before another insert on this connection.
  return KeptScore{db.LastInsertId(), user, score, reached};
}

void DeleteScoreRow(Connection& db, EntryId id) { db.Prepare("DELETE FROM scores WHERE id = ?1").Bind(1, id).Run(); }

// Makes `score` the user's best of the week of `now` when it beats the one
// held (a tie keeps the earlier); the new best, or nullopt.
std::optional<WeekBest> RaiseWeekBest(Connection& db, UserId user, double score, Millis now) {
  // The week is derived from the time the score was reached, which can lie in an earlier week than
  // the present one when FinishRun settles a held score.
  const int week = WeekOf(now);
  db.Prepare(
        "INSERT INTO week_bests(week, user_id, score, reached_ms) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT(week, user_id) DO UPDATE SET score = excluded.score, reached_ms = excluded.reached_ms "
        "WHERE excluded.score > week_bests.score")
      .Bind(1, static_cast<std::int64_t>(week))
      .Bind(2, user)
      .Bind(3, score)
      .Bind(4, now)
      .Run();
  // The upsert changes no row when its WHERE fails. With 50 held, an offer of 50 gives 0 changes
  // and nullopt, while 60 replaces both the score and its time.
  if (db.Changes() == 0) return std::nullopt;
  // A week has one row a user, so the user id also serves as the entry id.
  return WeekBest{week, KeptScore{user, user, score, now}};
}

// Offers `score`, reached at `reached`, to the user's kept scores.
ScoreResult KeepScore(Connection& db, const UserRow& user, double score, Millis reached, const StoreRules& storeRules) {
  ScoreResult result;
  std::vector<KeptScore> kept = KeptScoresOf(db, user.id);
  // Asked before anything is written, so a score that does not enter costs no insert followed by a
  // delete.
  if (!rules::EntersKept(kept, score, storeRules)) {
    result.outcome = ScoreOutcome::kNotKept;
    return result;
  }
  // The row is inserted before the surplus is worked out, because KeepWith ranks the new score
  // together with its entry id.
  const KeptScore added = InsertScore(db, user.id, score, reached);
  result.change.added.push_back(added);
  // A load names only users on the board: the first score brings the name.
  if (kept.empty()) result.change.names.emplace_back(user.id, user.name);
  // `kept` is moved from here, which is why the test for a first score stands above. Whatever
  // KeepWith drops goes from the table and into the change, so that an index in memory can follow
  // without reading the table again.
  for (const KeptScore& gone : rules::KeepWith(std::move(kept), added, storeRules).gone) {
    DeleteScoreRow(db, gone.id);
    result.change.removed.push_back(gone);
  }
  result.outcome = ScoreOutcome::kKept;
  return result;
}

// KeepScore, and the score raises the user's best of its week (kept among
// the ten or not).
ScoreResult KeepScoreOfWeek(Connection& db, const UserRow& user, double score, Millis reached,
                            const StoreRules& storeRules) {
  // Done apart from KeepScore because the two limits are independent: a score too low for the
  // player's kept ones can still be the best of its week.
  std::optional<WeekBest> weekBest = RaiseWeekBest(db, user.id, score, reached);
  ScoreResult result = KeepScore(db, user, score, reached, storeRules);
  result.weekBest = std::move(weekBest);
  return result;
}

// Takes a statement that is already bound. It is reset here, so the caller can pass a temporary
// chain of Prepare and Bind without holding on to the statement.
std::int64_t CountOf(Statement& s) {
  const std::int64_t n = s.Step() ? s.Int(0) : 0;
  s.Reset();
  return n;
}

// The status of the run that best matches a score (verified first, then
// rejected, then the newest), nullopt when none does.
std::optional<RunStatus> MatchingRun(Connection& db, UserId user, double score, Millis at, Millis window) {
  Statement& s = db.Prepare(
      "SELECT status FROM runs WHERE user_id = ?1 AND claimed = ?2 AND received_ms BETWEEN ?3 AND ?4 "
      "ORDER BY status = 1 DESC, status = 2 DESC, id DESC LIMIT 1");
  // The window is inclusive at both ends: a score at 10000 with a window of 5000 matches runs
  // received from 5000 to 15000. The claimed score must be equal to the last bit, with no
  // tolerance.
  s.Bind(1, user).Bind(2, score).Bind(3, at - window).Bind(4, at + window);
  std::optional<RunStatus> status;
  if (s.Step()) status = static_cast<RunStatus>(s.Int(0));
  s.Reset();
  return status;
}

void HoldScore(Connection& db, UserId user, double score, Millis reached, RunStatus status) {
  db.Prepare("INSERT INTO held_scores(user_id, score, reached_ms, status) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, user)
      .Bind(2, score)
      .Bind(3, reached)
      .Bind(4, static_cast<std::int64_t>(status))
      .Run();
  // Keeps the newest rows of this user and drops the older ones, so held scores cannot grow
  // without bound. With a limit of 3 and ids 4, 5, 6 and 7, the row with id 4 goes.
  db.Prepare(
        "DELETE FROM held_scores WHERE user_id = ?1 AND id NOT IN "
        "(SELECT id FROM held_scores WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2)")
      .Bind(1, user)
      .Bind(2, static_cast<std::int64_t>(rules::kHeldPerUser))
      .Run();
}

// Appends to the log that AdminEventsAfter reads. The callers do this in the transaction of the
// change itself, so a follower sees the event and the change together or neither. An event that
// concerns no user stores NULL, which is read back as 0.
void RecordEvent(Connection& db, std::int64_t kind, std::optional<UserId> user) {
  Statement& s = db.Prepare("INSERT INTO admin_events(kind, user_id) VALUES (?1, ?2)");
  s.Bind(1, kind);
  if (user) {
    s.Bind(2, *user);
  } else {
    s.BindNull(2);
  }
  s.Run();
}

}  // namespace

// Lends a reader connection for one operation and puts it back into the pool on destruction. It
// refers to the store, which must outlive it, and whoever holds it must end the transaction first,
// so that an idle connection does not pin an old snapshot.
class SqliteStore::ReadLease {
 public:
  ReadLease(SqliteStore& store, std::unique_ptr<Connection> db) : store_(store), db_(std::move(db)) {}
  ReadLease(ReadLease&&) = default;
  ~ReadLease() {
    // A lease that was moved from has no connection left to return.
    if (!db_) return;
    std::lock_guard lock(store_.readMutex_);
    store_.idleReaders_.push_back(std::move(db_));
  }
  Connection& operator*() { return *db_; }

 private:
  SqliteStore& store_;
  std::unique_ptr<Connection> db_;
};

// files_ reads options_ and not the parameter, which has been moved from by then. This needs
// options_ to be declared before files_ in the class, since members are initialised in the order
// of declaration.
SqliteStore::SqliteStore(SqliteStoreOptions options) : options_(std::move(options)), files_(options_.path) {}

SqliteStore::~SqliteStore() {
  // The watch thread uses the writer and the file checks, so it is joined before either goes. The
  // thread exists only if Open started it.
  if (watch_.joinable()) {
    {
      std::lock_guard lock(watchMutex_);
      // Set under the mutex that the waiting thread tests it with; otherwise the wake could fall
      // between its test and its wait and be lost until the next timeout.
      watchEnd_ = true;
    }
    watchWake_.notify_all();
    watch_.join();
  }
  std::lock_guard lock(readMutex_);
  idleReaders_.clear();
  writer_.reset();
}

engine::Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const SqliteStoreOptions& options) {
  using R = engine::Result<std::unique_ptr<SqliteStore>>;
  // Without migration the caller is not the server, so a missing database is refused here, before
  // PrepareDatabaseFile would create one.
  if (!options.migrate && !std::filesystem::exists(options.path)) {
    return R::Error(options.path.string() + ": no database here: start the server once to create it");
  }
  // Has to come before SQLite touches the path: it makes the file with its private mode, or
  // refuses when the marker says that a database was there before.
  if (auto prepared = sqlite::PrepareDatabaseFile(options.path); !prepared) return R::Error(prepared.error());
  std::unique_ptr<SqliteStore> store(new SqliteStore(options));
  try {
    // The file exists by now, so `create` is false: if it vanishes in between, the open fails
    // instead of making a new database with default permissions.
    store->writer_ = std::make_unique<Connection>(options.path, sqlite::OpenOptions{false, false, options.busyTimeoutMs});
    Connection& db = *store->writer_;
    if (!options.migrate) {
      if (auto refusal = AdminSchemaRefusal(sqlite::SchemaVersion(db), sqlite::LatestSchemaVersion())) {
        return R::Error(options.path.string() + ": " + *refusal);
      }
    }
    // WAL lets readers run beside the writer; FULL syncs the log on every
    // commit, so an acknowledged change survives a power cut.
    db.Exec("PRAGMA journal_mode = WAL");
    // Together with WAL this makes a returned commit durable, and makes each commit a point where
    // a sync can fail, which AfterFailure handles.
    db.Exec("PRAGMA synchronous = FULL");
    db.Exec("PRAGMA foreign_keys = ON");
    if (options.migrate) sqlite::Migrate(db);
    // SQLite's automatic checkpoint ignores a failed sync; this one sees it.
    sqlite3_wal_hook(db.handle(), &SqliteStore::AfterCommit, store.get());
  } catch (const SqliteError& e) {
    return R::Error(options.path.string() + ": " + e.what());
  }
  // The database and its log are open now: these are the files to guard.
  store->files_.Record();
  // Started last, when there is nothing left that can fail. The raw pointer stays valid because
  // moving the unique_ptr does not move the store, and the destructor joins the thread. A watchMs
  // of 0 or less runs without a watch.
  if (options.watchMs > 0) store->watch_ = std::thread([s = store.get()] { s->Watch(); });
  return R::Ok(std::move(store));
}

// Takes an idle reader or opens a new one. The pool grows to the largest number of reads that ran
// at once and is emptied by the destructor. Throws SqliteError when the open fails, so callers
// need it inside their try block.
SqliteStore::ReadLease SqliteStore::Read() {
  {
    std::lock_guard lock(readMutex_);
    // The most recently returned connection is taken first, so its page cache and prepared
    // statements are the likeliest to be warm.
    if (!idleReaders_.empty()) {
      auto db = std::move(idleReaders_.back());
      idleReaders_.pop_back();
      return ReadLease(*this, std::move(db));
    }
  }
  // Opened outside readMutex_, so a slow open does not hold up other threads that could use an
  // idle connection.
  auto db = std::make_unique<Connection>(options_.path, sqlite::OpenOptions{false, false, options_.busyTimeoutMs});
  // The connection is opened for writing, and this makes SQLite refuse changes through it. Changes
  // belong on writer_, under its mutex.
  db->Exec("PRAGMA query_only = 1");
  return ReadLease(*this, std::move(db));
}

StoreHealth SqliteStore::Health() const {
  // The usual case costs one atomic load and no lock. The acquire pairs with the release in Stop,
  // so a thread that sees the flag also sees the reason.
  if (!stopped_.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(stopMutex_);
  return StoreHealth{false, stopReason_};
}

// Stops changes for good: nothing here clears the flag, and reads go on. The first reason is kept,
// since later failures are often its consequences, and it is logged once.
void SqliteStore::Stop(const std::string& reason) {
  {
    std::lock_guard lock(stopMutex_);
    if (stopped_.load(std::memory_order_relaxed)) return;
    stopReason_ = reason;
    // Set after the reason has been stored, so that the flag is not seen without it.
    stopped_.store(true, std::memory_order_release);
  }
  LogError("database: " + reason + "; no more changes are taken until the server is restarted");
}

// Tells whether a change may start. It is called with writeMutex_ held, before a change or a group
// begins and from the watch, so that a database deleted or replaced under the server stops the
// writes. Once stopped, the files are no longer looked at.
bool SqliteStore::WriterUsable() {
  if (!stopped_.load(std::memory_order_acquire)) {
    if (auto changed = files_.Changed()) Stop(*changed + " while the server had it open");
  }
  return !stopped_.load(std::memory_order_acquire);
}

// Moves the whole log into the database file and cuts the log to zero length, which gives disk
// space back. Needs writeMutex_ held and no transaction open on the writer. logOwed_ stays set
// until this succeeds.
void SqliteStore::GiveBackLog() {
  // TRUNCATE has to wait for readers of older snapshots. If they do not finish within the busy
  // timeout, the call returns an error that is not a sync failure, and the work stays owed.
  const int rc = sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (IsSyncFailure(rc)) return Stop(std::string("a sync of the database failed during a checkpoint: ") + sqlite3_errstr(rc));
  if (rc != SQLITE_OK) return;  // no room for it yet: tried again before the next change and by the watch
  logOwed_ = false;
  LogInfo("database: the log of changes was written into the database and truncated after the disk filled");
}

// Runs inside the commit, after the change is in the log. Installing a hook replaces SQLite's
// automatic checkpoint, so this one does that work too: a log of 999 frames is left alone, one of
// 1000 is checkpointed.
int SqliteStore::AfterCommit(void* self, sqlite3* db, const char* name, int frames) {
  if (frames >= kCheckpointFrames) {
    // PASSIVE copies what it can without waiting for readers, so a commit is not held up by a long
    // read.
    const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Only noted here, because the commit is still under way; Write and EndGroup look at the flag
    // afterwards and stop the store.
    if (IsSyncFailure(rc)) static_cast<SqliteStore*>(self)->checkpointSyncFailed_ = true;
  }
  // Returns OK even after a failed checkpoint: an error would be passed on as the result of a
  // commit that did take place.
  return SQLITE_OK;
}

void SqliteStore::Watch() {
  std::unique_lock lock(watchMutex_);
  // wait_for returns the predicate's value: false after a timeout, which runs another round, and
  // true once the destructor has set watchEnd_, which ends the thread.
  while (!watchWake_.wait_for(lock, std::chrono::milliseconds(options_.watchMs), [this] { return watchEnd_; })) {
    // Released during the work, so the destructor can set watchEnd_ while this thread waits for
    // the writer. writeMutex_ may be held by a commit group for a while.
    lock.unlock();
    {
      std::lock_guard write(writeMutex_);
      // Finds a missing file or retries an owed checkpoint even when no changes come in.
      if (WriterUsable() && logOwed_) GiveBackLog();
    }
    lock.lock();
  }
}

// Sorts a failure into those that stop the store, those that leave a checkpoint owed, and the
// rest, which concern one operation. Call it with writeMutex_ held and after ResetStatements.
// `lost` is the subject and verb of the logged sentence, such as "nothing was".
void SqliteStore::AfterFailure(const SqliteError& e, const char* lost) {
  // After a failed sync nobody can say whether the change is on disk. The caller hears that it
  // failed, but recovery at the next start may find it, hence the wording and the stop.
  if (IsSyncFailure(e.code())) {
    // Extended codes carry the primary code in their low byte, so the mask used below catches
    // every variant of a full disk, while the sync test above needs the unmasked code.
    Stop(std::string("a sync of the database failed (") + e.what() + "): " + lost +
         " answered as failed, but may be present after the restart");
  } else if ((e.code() & 0xff) == SQLITE_FULL) {
    // Noted first, so the work is remembered if it cannot be done now. In Write the transaction
    // has been rolled back by this point and the log can be given back at once; in a group it is
    // still open unless the failure ended it, and EndGroup takes over.
    logOwed_ = true;
    // Not inside a transaction: the checkpoint waits for the group's end.
    if (sqlite3_get_autocommit(writer_->handle()) != 0) GiveBackLog();
  }
}

template <class T, class Fn>
StoreResult<T> SqliteStore::Write(const char* what, Fn&& fn) {
  // On a thread with a group the change joins it. Taking writeMutex_ below instead would block
  // this thread on a lock it may already hold.
  if (tGroup.store == this) return GroupedWrite<T>(what, std::forward<Fn>(fn));
  // Taken before the lock, so the time observed for a change includes its wait for other writers.
  const auto started = std::chrono::steady_clock::now();
  // The work sits in a lambda so that the mutex is released before the metrics are updated.
  StoreResult<T> outcome = [&]() -> StoreResult<T> {
    std::lock_guard lock(writeMutex_);
    if (!WriterUsable()) return StoreResult<T>::Error(std::string(what) + ": writes stopped: " + Health().reason);
    // Tried before the change, while no transaction is open, since a full disk would probably fail
    // the change as well.
    if (logOwed_) GiveBackLog();
    try {
      T result;
      {
        // The inner scope ends the transaction before control reaches the catch block, so a throw
        // from `fn` has been rolled back by the time AfterFailure runs.
        Transaction tx(*writer_, Transaction::Kind::kWrite);
        // Only an exception undoes work. A refusal that `fn` returns as a value is committed with
        // whatever was written before it, so the callbacks must decide before they write. They
        // must not call Write on this store either, as the mutex is held.
        result = fn(*writer_);
        tx.Commit();
      }
      // The change itself is synced in the log; what follows it is not safe.
      if (checkpointSyncFailed_) Stop("a sync of the database failed during a checkpoint");
      return StoreResult<T>::Ok(std::move(result));
    } catch (const SqliteError& e) {
      // An exception can leave a statement on its row. It must be reset before AfterFailure,
      // because an open read would keep the checkpoint from completing.
      writer_->ResetStatements();
      AfterFailure(e, "the change in flight was");
      return StoreResult<T>::Error(std::string(what) + ": " + e.what());
    }
  }();
  ops::ObserveStore(outcome.ok(), started, true, ops::Metrics::Counter::kStorageErrors);
  return outcome;
}

// Only marks the thread. The lock and the transaction wait for the first change, so a group that
// turns out to have none does not hold up other writers. Each call needs its EndGroup on the same
// thread.
void SqliteStore::BeginGroup() { tGroup = ThreadGroup{this}; }

// The first change of a group takes the writer and begins the transaction;
// each change is a savepoint in it, released when the change returns,
// rolled back (alone) when it throws.
template <class T, class Fn>
StoreResult<T> SqliteStore::GroupedWrite(const char* what, Fn&& fn) {
  ThreadGroup& group = tGroup;
  if (!group.begun) {
    // A unique_lock, so the early returns below unlock again. The group then counts as not begun,
    // and its next change tries anew.
    std::unique_lock lock(writeMutex_);
    if (!WriterUsable()) return StoreResult<T>::Error(std::string(what) + ": writes stopped: " + Health().reason);
    if (logOwed_) GiveBackLog();
    try {
      // IMMEDIATE takes the database's write lock now, so another process that is writing is met
      // here and not halfway through the group.
      writer_->Prepare("BEGIN IMMEDIATE").Run();
    } catch (const SqliteError& e) {
      writer_->ResetStatements();
      AfterFailure(e, "nothing was");
      ops::Metrics::Get().Count(ops::Metrics::Counter::kStorageErrors);
      return StoreResult<T>::Error(std::string(what) + ": " + e.what());
    }
    // Gives up ownership without unlocking. From here the mutex is held by the thread and no
    // longer by a scope, until EndGroup adopts it.
    lock.release();  // held until EndGroup
    group.begun = true;
    group.started = std::chrono::steady_clock::now();
  }
  // The shared transaction is gone. Without this test the savepoint below would open a new
  // transaction and commit this change alone, although the group as a whole fails.
  if (!group.lost.empty()) return StoreResult<T>::Error(std::string(what) + ": " + group.lost);
  try {
    // Marks the state before this change, so that its failure alone can be undone.
    writer_->Prepare("SAVEPOINT change").Run();
    T result = fn(*writer_);
    writer_->Prepare("RELEASE change").Run();
    // Counted once the savepoint is released. An Ok from here is provisional: the change is
    // durable only when EndGroup succeeds, and must not be acknowledged before.
    ++group.changes;
    return StoreResult<T>::Ok(std::move(result));
  } catch (const SqliteError& e) {
    writer_->ResetStatements();
    // Some failures (a full disk, an I/O error) end the whole transaction:
    // the changes before this one are gone with it.
    bool undone = sqlite3_get_autocommit(writer_->handle()) == 0;
    // Autocommit off means that the transaction survived the failure, so the savepoint can be
    // undone. ROLLBACK TO leaves the savepoint on the stack, and the RELEASE after it takes it
    // off.
    if (undone) {
      undone = sqlite3_exec(writer_->handle(), "ROLLBACK TO change; RELEASE change", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }
    // If the third change of a group loses the transaction, the first two, already answered Ok,
    // are lost with it. The reason is kept so that later changes and EndGroup report failure.
    if (!undone) group.lost = std::string("the group's transaction ended with a failed change: ") + e.what();
    AfterFailure(e, "the changes in flight were");
    // A sync failure stops the store even if the savepoint was undone cleanly. Marking the group
    // lost keeps EndGroup from committing on a store that takes no more changes.
    if (group.lost.empty() && stopped_.load(std::memory_order_acquire)) group.lost = "writes stopped: " + Health().reason;
    ops::Metrics::Get().Count(ops::Metrics::Counter::kStorageErrors);
    return StoreResult<T>::Error(std::string(what) + ": " + e.what());
  }
}

// Commits the group's changes together, with one sync for them all, and gives the writer back. On
// an error none of them may be acknowledged, including those that returned Ok.
StoreResult<GroupCommit> SqliteStore::EndGroup() {
  // The thread's mark is cleared first, so on every path out of here its next change runs in a
  // transaction of its own.
  ThreadGroup group = std::exchange(tGroup, ThreadGroup{});
  // No change ran, or none got as far as beginning the transaction: there is no lock to release
  // and nothing to commit.
  if (group.store != this || !group.begun) return StoreResult<GroupCommit>::Ok(GroupCommit{});
  // Taken by the group's first change.
  std::unique_lock lock(writeMutex_, std::adopt_lock);
  StoreResult<GroupCommit> outcome = [&]() -> StoreResult<GroupCommit> {
    if (!group.lost.empty()) return StoreResult<GroupCommit>::Error("commit: " + group.lost);
    // Another thread's view of the files cannot have changed this while the lock is held, but a
    // failed change in this group can have stopped the store.
    if (stopped_.load(std::memory_order_acquire)) {
      return StoreResult<GroupCommit>::Error("commit: writes stopped: " + Health().reason);
    }
    try {
      writer_->Prepare("COMMIT").Run();
      if (checkpointSyncFailed_) Stop("a sync of the database failed during a checkpoint");
      return StoreResult<GroupCommit>::Ok(GroupCommit{group.changes});
    } catch (const SqliteError& e) {
      writer_->ResetStatements();
      AfterFailure(e, "the changes in flight were");
      return StoreResult<GroupCommit>::Error(std::string("commit: ") + e.what());
    }
  }();
  // A refused or failed commit can leave the transaction open. It must end before the mutex is
  // released, or the next writer's BEGIN would fail inside it.
  if (sqlite3_get_autocommit(writer_->handle()) == 0) {
    sqlite3_exec(writer_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // The checkpoint that AfterFailure put off while the transaction was open can run now.
  if (logOwed_) GiveBackLog();
  if (outcome) {
    ops::ObserveGroupCommit(group.changes, group.started);
  } else {
    ops::Metrics::Get().Count(ops::Metrics::Counter::kStorageErrors);
  }
  return outcome;
}

// Runs `fn` in one read transaction, so its statements see the same state of the database however
// many there are. Writers are not blocked meanwhile.
template <class T, class Fn>
StoreResult<T> SqliteStore::ReadOnly(const char* what, Fn&& fn) {
  try {
    // Declared before the transaction and so destroyed after it: the connection goes back to the
    // pool with its transaction ended.
    ReadLease lease = Read();
    Transaction tx(*lease, Transaction::Kind::kRead);
    T result = fn(*lease);
    tx.Commit();
    return StoreResult<T>::Ok(std::move(result));
  } catch (const SqliteError& e) {
    return StoreResult<T>::Error(std::string(what) + ": " + e.what());
  }
}

StoreResult<NameResult> SqliteStore::SetUserName(std::string_view name, std::string_view oldName, Millis now) {
  // Made before the write starts, so a missing random source fails the call with nothing changed.
  // The key is discarded if the call turns out to be a rename or a refusal.
  const std::string key = protocol::NewAccountKey();
  if (key.empty()) return StoreResult<NameResult>::Error("set username: no random source for the account key");
  return Write<NameResult>("set username", [&](Connection& db) {
    NameResult result;
    // An empty old name asks for a new account, and an old name that is not found is treated the
    // same way.
    const std::optional<UserRow> old = oldName.empty() ? std::nullopt : FindUser(db, oldName);
    const std::optional<UserRow> holder = FindUser(db, name);
    // Both users are looked up inside the write transaction, so no other writer can take the name
    // between this decision and the insert or update.
    result.outcome = old ? rules::RenameOutcome(*old, holder, name, now, options_.rules)
                         : rules::CreateOutcome(holder.has_value());
    if (result.outcome == NameOutcome::kCreated) {
      db.Prepare("INSERT INTO users(name, created_ms, account_key) VALUES (?1, ?2, ?3)")
          .Bind(1, name)
          .Bind(2, now)
          .Bind(3, key)
          .Run();
      result.change.names.emplace_back(db.LastInsertId(), std::string(name));
      // Handed out only when the account is created; a rename leaves the stored key as it is and
      // returns none.
      result.accountKey = key;
    } else if (result.outcome == NameOutcome::kRenamed) {
      // The id stays the same, so scores, runs and backups, which refer to it, follow the player
      // without being touched.
      db.Prepare("UPDATE users SET name = ?1, renamed_ms = ?2 WHERE id = ?3")
          .Bind(1, name)
          .Bind(2, now)
          .Bind(3, old->id)
          .Run();
      result.change.names.emplace_back(old->id, std::string(name));
    }
    return result;
  });
}

StoreResult<ScoreResult> SqliteStore::SubmitScore(std::string_view name, double score, Millis now) {
  return Write<ScoreResult>("submit score", [&](Connection& db) {
    ScoreResult result;
    const std::optional<UserRow> user = FindUser(db, name);
    // The code after this dereferences `user`, so it relies on the rule to refuse a name that was
    // not found.
    if (auto refused = rules::ScoreRefusal(user)) {
      result.outcome = *refused;
      return result;
    }
    return KeepScoreOfWeek(db, *user, score, now, options_.rules);
  });
}

StoreResult<UserScores> SqliteStore::FindUserScores(std::string_view name) {
  // One statement, so one consistent read without an explicit transaction:
  // the rank endpoints call this on every request.
  try {
    ReadLease lease = Read();
    // The LEFT JOIN gives a user without scores one row with a NULL score: found, with an empty
    // list. Held scores with status 0 still await a verdict and count here, while withdrawn and
    // rejected ones do not. Kept scores of 90 and 40 with a pending 70 give three values, in no
    // promised order.
    Statement& s = (*lease).Prepare(
        "SELECT u.id, u.banned, s.score FROM users u LEFT JOIN "
        "(SELECT user_id, score FROM scores UNION ALL SELECT user_id, score FROM held_scores WHERE status = 0) s "
        "ON s.user_id = u.id WHERE u.name = ?1");
    s.Bind(1, name);
    UserScores result;
    // The user columns repeat on each row. No row at all means the name is unknown, and `found`
    // keeps its initial value.
    while (s.Step()) {
      result.found = true;
      result.id = s.Int(0);
      result.banned = s.Int(1) != 0;
      if (!s.IsNull(2)) result.kept.push_back(s.Real(2));
    }
    s.Reset();
    return StoreResult<UserScores>::Ok(std::move(result));
  } catch (const SqliteError& e) {
    return StoreResult<UserScores>::Error(std::string("find user: ") + e.what());
  }
}

StoreResult<ExportOutcome> SqliteStore::StoreExport(std::string_view name, const BackupRecord& record,
                                                    const std::function<std::string()>& newCode, Millis now) {
  return Write<ExportOutcome>("store export", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, name);
    // Decided before a code is drawn. The insert below dereferences `user`, so a name that was not
    // found must be refused here.
    if (const ExportOutcome decided = rules::ExportDecision(user, now, options_.rules);
        decided != ExportOutcome::kStored) {
      return decided;
    }
    const std::string unlocks = UnlockText(record);
    for (int attempt = 0; attempt < rules::kExportCodeAttempts; ++attempt) {
      // Called with the writer held, once for each attempt: `newCode` must be quick and must not
      // call back into the store's changes.
      const std::string code = newCode();
      Statement& taken = db.Prepare("SELECT 1 FROM exports WHERE code = ?1");
      taken.Bind(1, code);
      const bool exists = taken.Step();
      taken.Reset();
      // The code is in use, so draw another. Expired and used codes count as well while their rows
      // exist; PurgeExpired is what frees them.
      if (exists) continue;
      db.Prepare(
            "INSERT INTO exports(user_id, code, created_ms, version, terms_agree, high_score, treats, about_reward, "
            "unlocks) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
          .Bind(1, user->id)
          .Bind(2, code)
          .Bind(3, now)
          .Bind(4, record.version)
          .Bind(5, static_cast<std::int64_t>(record.termsAgree))
          .Bind(6, record.highScore)
          .Bind(7, record.totalCollectibles)
          .Bind(8, static_cast<std::int64_t>(record.aboutReward))
          .Bind(9, unlocks)
          .Run();
      // Written with the export, so the next ExportDecision sees its time. FindUser reads this
      // column back as lastExportMs.
      db.Prepare("UPDATE users SET last_export_ms = ?1 WHERE id = ?2").Bind(1, now).Bind(2, user->id).Run();
      return ExportOutcome::kStored;
    }
    // Thrown, not returned, so that the transaction is rolled back and the caller gets a store
    // error instead of an export outcome.
    throw SqliteError("no free export code", SQLITE_CONSTRAINT);
  });
}

StoreResult<BackupOutcome> SqliteStore::StoreAutomaticBackup(std::string_view name, const BackupRecord& record,
                                                             Millis now) {
  return Write<BackupOutcome>("store backup", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, name);
    if (const BackupOutcome decided = rules::AutomaticBackupDecision(user); decided != BackupOutcome::kStored) {
      return decided;
    }
    // There is one automatic backup a user. The upsert replaces all of its columns, so the earlier
    // backup cannot be had back and no mixture of the two can arise.
    db.Prepare(
          "INSERT INTO automatic_backups(user_id, created_ms, version, terms_agree, high_score, treats, "
          "about_reward, unlocks) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
          "ON CONFLICT(user_id) DO UPDATE SET created_ms = excluded.created_ms, version = excluded.version, "
          "terms_agree = excluded.terms_agree, high_score = excluded.high_score, treats = excluded.treats, "
          "about_reward = excluded.about_reward, unlocks = excluded.unlocks")
        .Bind(1, user->id)
        .Bind(2, now)
        .Bind(3, record.version)
        .Bind(4, static_cast<std::int64_t>(record.termsAgree))
        .Bind(5, record.highScore)
        .Bind(6, record.totalCollectibles)
        .Bind(7, static_cast<std::int64_t>(record.aboutReward))
        .Bind(8, UnlockText(record))
        .Run();
    return BackupOutcome::kStored;
  });
}

StoreResult<ImportResult> SqliteStore::ImportBackup(std::string_view name, std::string_view oldName,
                                                    std::string_view code, Millis now) {
  return Write<ImportResult>("import backup", [&](Connection& db) {
    ImportResult result;
    const std::optional<UserRow> user = FindUser(db, name);
    if (auto refused = rules::ImportRefusal(user)) {
      result.outcome = *refused;
      return result;
    }
    // Export codes are case-sensitive: compare them as bytes.
    Statement& find = db.Prepare(
        "SELECT id, version, terms_agree, high_score, treats, about_reward, unlocks FROM exports "
        "WHERE code = ?1 AND user_id = ?2 AND used_ms IS NULL AND created_ms > ?3");
    // The code must belong to this user, be unused, and be newer than the cutoff: a code created
    // exactly at the cutoff no longer counts.
    find.Bind(1, code).Bind(2, user->id).Bind(3, rules::ExportCodeCreatedAfter(now, options_.rules));
    // An unknown, foreign, used or expired code gets the same answer, the initial outcome of the
    // result, so the caller does not learn which it was.
    if (!find.Step()) {
      find.Reset();
      return result;
    }
    // The columns are copied out before the reset, after which they can no longer be read.
    const std::int64_t exportId = find.Int(0);
    BackupRecord record{find.Text(1), find.Int(2), find.Real(3), find.Real(4), find.Int(5) != 0, {}};
    ReadUnlocks(find.Text(6), record);
    find.Reset();
    // Marked in the same transaction that returns the record, so two imports cannot both use one
    // code, and a failed import leaves it unused.
    db.Prepare("UPDATE exports SET used_ms = ?1 WHERE id = ?2").Bind(1, now).Bind(2, exportId).Run();

    const std::optional<UserRow> old = oldName.empty() ? std::nullopt : FindUser(db, oldName);
    // Without a merge the record is returned as it is, and the null plan says that no scores
    // moved.
    if (!rules::MergesOld(*user, old)) return rules::Imported(*user, std::move(record), nullptr);
    std::optional<double> oldBackupHigh;
    Statement& backup = db.Prepare("SELECT high_score FROM automatic_backups WHERE user_id = ?1");
    backup.Bind(1, old->id);
    if (backup.Step()) oldBackupHigh = backup.Real(0);
    backup.Reset();
    // The plan needs both lists as they are before the move: once the rows below change owner, the
    // old user's list would be empty. It also reads the record's high score before the record is
    // moved into the result.
    rules::MergePlan plan = rules::PlanMerge(*user, KeptScoresOf(db, user->id), KeptScoresOf(db, old->id),
                                             oldBackupHigh, record.highScore, options_.rules);
    // Entries keep their ids when they change owner, so the ids in plan.gone still name the right
    // rows for the deletes that follow.
    db.Prepare("UPDATE scores SET user_id = ?1 WHERE user_id = ?2").Bind(1, user->id).Bind(2, old->id).Run();
    for (EntryId gone : plan.gone) DeleteScoreRow(db, gone);
    return rules::Imported(*user, std::move(record), &plan);
  });
}

StoreResult<TreatResult> SqliteStore::RedeemTreatCode(std::string_view code, std::string_view name,
                                                      std::string_view clientAddress, Millis now) {
  return Write<TreatResult>("redeem treat code", [&](Connection& db) {
    TreatResult result;
    // A redemption is tied to the user when the name is known, and the client address is passed
    // for the case that it is not. No redeemer at all is reported as banned.
    const std::optional<std::string> redeemer =
        rules::Redeemer(name.empty() ? std::nullopt : FindUser(db, name), clientAddress);
    if (!redeemer) {
      result.outcome = TreatOutcome::kBanned;
      return result;
    }
    Statement& find = db.Prepare("SELECT code, amount, max_uses, uses, expires_ms FROM treat_codes WHERE code = ?1");
    find.Bind(1, code);
    if (!find.Step()) {
      find.Reset();
      return result;
    }
    // The stored spelling keys the redemption and the count, not the one that was typed.
    const std::string canonical = find.Text(0);
    const double amount = find.Real(1);
    const bool usable = rules::CodeUsable(find.Int(3), find.Int(2), find.Int(4), now);
    find.Reset();
    if (!usable) return result;
    // The insert is also the test for a second redemption: a row that exists already is ignored
    // and leaves the change count at 0. The use is counted after that test, so repeating a code
    // does not use it up.
    db.Prepare("INSERT OR IGNORE INTO treat_redemptions(code, redeemer, redeemed_ms) VALUES (?1, ?2, ?3)")
        .Bind(1, canonical)
        .Bind(2, *redeemer)
        .Bind(3, now)
        .Run();
    if (db.Changes() == 0) return result;  // this redeemer had it already
    db.Prepare("UPDATE treat_codes SET uses = uses + 1 WHERE code = ?1").Bind(1, canonical).Run();
    result.outcome = TreatOutcome::kGranted;
    result.amount = amount;
    return result;
  });
}

StoreResult<std::optional<std::string>> SqliteStore::CurrentVersion() {
  return ReadOnly<std::optional<std::string>>("read version", [&](Connection& db) {
    Statement& s = db.Prepare("SELECT value FROM settings WHERE key = 'version'");
    std::optional<std::string> version;
    // Stays nullopt when SetVersion has not stored a version yet.
    if (s.Step()) version = s.Text(0);
    s.Reset();
    return version;
  });
}

StoreResult<std::optional<std::string>> SqliteStore::FindAccountKey(std::string_view name) {
  auto read = [&](Connection& db) {
    Statement& s = db.Prepare("SELECT account_key FROM users WHERE name = ?1");
    s.Bind(1, name);
    std::optional<std::string> key;
    // An unknown name and a user without a key both give nullopt, so a caller that must tell them
    // apart has to look the user up.
    if (s.Step() && !s.IsNull(0)) key = s.Text(0);
    s.Reset();
    return key;
  };
  // In a commit group that has begun, on the writer's open transaction: it
  // sees a name the group made before, as the change the check lets through
  // will. Otherwise nothing uncommitted can hold the name: a reader sees it.
  if (tGroup.store == this && tGroup.begun && tGroup.lost.empty()) {
    // Only a read, so it needs no savepoint. The thread already holds writeMutex_ through its
    // group, which is what allows it to use writer_ here.
    try {
      return StoreResult<std::optional<std::string>>::Ok(read(*writer_));
    } catch (const SqliteError& e) {
      writer_->ResetStatements();
      return StoreResult<std::optional<std::string>>::Error(std::string("read account key: ") + e.what());
    }
  }
  return ReadOnly<std::optional<std::string>>("read account key", read);
}

StoreResult<bool> SqliteStore::ClaimSignature(std::string_view token, Millis now, Millis expiresMs) {
  // Outside the write path: no transaction of this store covers the claim, so a change or group
  // that fails later does not give the token back.
  return StoreResult<bool>::Ok(usedSignatures_.Claim(token, now, expiresMs));
}

StoreResult<AdminOutcome> SqliteStore::SetAccountKey(std::string_view name, std::string_view key) {
  return Write<AdminOutcome>("set account key", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, name);
    if (!user) return AdminOutcome::kUnknownUser;
    // Overwrites the key, so signatures made with the former one no longer match what
    // FindAccountKey returns.
    db.Prepare("UPDATE users SET account_key = ?1 WHERE id = ?2").Bind(1, key).Bind(2, user->id).Run();
    return AdminOutcome::kDone;
  });
}

StoreResult<LeaderboardSnapshot> SqliteStore::LoadLeaderboard() {
  // A sink that gathers the streamed rows into one snapshot. Its Score returns true throughout, so
  // the load is not stopped early.
  struct Collect final : LeaderboardSink {
    LeaderboardSnapshot snapshot;
    void Expect(std::size_t scores) override { snapshot.scores.reserve(scores); }
    bool Score(const KeptScore& score) override {
      snapshot.scores.push_back(score);
      return true;
    }
    void Name(UserId user, std::string name) override { snapshot.names.emplace_back(user, std::move(name)); }
  } collect;
  auto read = ReadLeaderboard(collect);
  if (!read) return StoreResult<LeaderboardSnapshot>::Error(read.error());
  // The rows arrive in id order and are sorted here. LeaderboardBefore has to agree with the SQL
  // order macro, or the board in memory and the admin queries would rank differently.
  std::sort(collect.snapshot.scores.begin(), collect.snapshot.scores.end(),
            [](const KeptScore& a, const KeptScore& b) { return rules::LeaderboardBefore(a, b); });
  return StoreResult<LeaderboardSnapshot>::Ok(std::move(collect.snapshot));
}

// Streams the board into the sink: first the number of scores to expect, then the scores of users
// who are not banned, then the names of the users listed. The sink is called while the read
// transaction is open, so a slow one keeps checkpoints from getting past its snapshot.
StoreResult<bool> SqliteStore::ReadLeaderboard(LeaderboardSink& sink) {
  auto read = ReadOnly<bool>("load leaderboard", [&](Connection& db) {
    // Both tables in rowid order: walking scores_by_rank instead costs a
    // random B-tree lookup a row for the score and another for its user,
    // which at millions of rows is most of the start. A score's user is
    // found in a table of one byte a user id (ids are the users' rowids, so
    // it is dense); ids far beyond the number of users fall back to a
    // binary search.
    enum : std::uint8_t { kAbsent = 0, kBanned = 1, kShown = 2, kListed = 4 };
    // The ORDER BY of the query keeps this sorted, which both the maximum taken from the last
    // element and the binary search depend on.
    std::vector<std::pair<UserId, std::uint8_t>> sparse;  // by id
    Statement& userRows = db.Prepare("SELECT id, banned FROM users ORDER BY id");
    while (userRows.Step()) sparse.emplace_back(userRows.Int(0), userRows.Int(1) != 0 ? kBanned : kShown);
    userRows.Reset();
    std::vector<std::uint8_t> dense;
    const UserId maxId = sparse.empty() ? 0 : sparse.back().first;
    // The allowance is 8 bytes a user plus 1 MiB. With 1000 users the limit is 8000 + 1048576 =
    // 1056576: a highest id of 1050000 gets the dense table, one of 2000000 the binary search. The
    // sign is tested first, because a negative id would become huge when cast to unsigned.
    if (maxId >= 0 && static_cast<std::uint64_t>(maxId) <= 8 * sparse.size() + (1u << 20)) {
      dense.assign(static_cast<std::size_t>(maxId) + 1, kAbsent);
      for (const auto& [id, mark] : sparse) {
        if (id >= 0) dense[static_cast<std::size_t>(id)] = mark;
      }
      // Frees the memory, and the empty vector is also what tells `mark` to use the dense table.
      sparse = {};
    }
    // Returns a pointer to the user's flags so that the score loop can set kListed in place. A gap
    // between ids may give a byte with kAbsent and an id out of range gives null, so callers test
    // both.
    auto mark = [&](UserId id) -> std::uint8_t* {
      if (sparse.empty()) {
        const auto at = static_cast<std::size_t>(id);
        return id >= 0 && at < dense.size() ? &dense[at] : nullptr;
      }
      auto user = std::lower_bound(sparse.begin(), sparse.end(), id,
                                   [](const std::pair<UserId, std::uint8_t>& u, UserId v) { return u.first < v; });
      return user != sparse.end() && user->first == id ? &user->second : nullptr;
    };
    Statement& count = db.Prepare("SELECT count(*) FROM scores");
    // An upper bound for reserving memory: it counts the scores of banned users too, which the
    // loop below leaves out.
    if (count.Step()) sink.Expect(static_cast<std::size_t>(std::max<std::int64_t>(0, count.Int(0))));
    count.Reset();
    Statement& scores = db.Prepare("SELECT id, user_id, score, reached_ms FROM scores ORDER BY id");
    bool going = true;
    while (going && scores.Step()) {
      const UserId id = scores.Int(1);
      std::uint8_t* user = mark(id);
      // Leaves out scores whose user is banned or was not found.
      if (user == nullptr || (*user & kShown) == 0) continue;
      *user |= kListed;
      // The sink can end the load by returning false; the loop then stops before the next row.
      going = sink.Score(KeptScore{scores.Int(0), id, scores.Real(2), scores.Int(3)});
    }
    scores.Reset();
    // Reported as false and turned into an error below, so that part of a board is not taken for
    // the whole.
    if (!going) return false;
    // Names only for users with a score on the board.
    Statement& names = db.Prepare("SELECT id, name FROM users ORDER BY id");
    // A second pass over the users, so that names are read and copied only for those with kListed
    // set and need not be kept in memory during the score pass.
    while (names.Step()) {
      const std::uint8_t* user = mark(names.Int(0));
      if (user != nullptr && (*user & kListed) != 0) sink.Name(names.Int(0), names.Text(1));
    }
    names.Reset();
    return true;
  });
  if (read && !read.value()) return StoreResult<bool>::Error("load leaderboard: stopped");
  return read;
}

// Reads one user afresh, by id, so it finds the user under a new name too. A user that has been
// deleted gives a result with `found` left at its initial value.
StoreResult<UserLeaderboard> SqliteStore::LoadUserLeaderboard(UserId user) {
  return ReadOnly<UserLeaderboard>("load user", [&](Connection& db) {
    UserLeaderboard result;
    const std::optional<UserRow> row = FindUserById(db, user);
    if (!row) return result;
    result.found = true;
    result.banned = row->banned;
    result.name = row->name;
    result.scores = KeptScoresOf(db, user);
    // An entry_id is set on the rows that ReviewScore took off the board, and names the entry they
    // had there. Held scores without one did not come off the board and are left out.
    Statement& gone = db.Prepare("SELECT entry_id, score, reached_ms FROM held_scores WHERE user_id = ?1 AND entry_id IS NOT NULL");
    gone.Bind(1, user);
    while (gone.Step()) result.withdrawn.push_back(KeptScore{gone.Int(0), user, gone.Real(1), gone.Int(2)});
    gone.Reset();
    return result;
  });
}

StoreResult<std::int64_t> SqliteStore::LastAdminEvent() {
  return ReadOnly<std::int64_t>("read events", [&](Connection& db) {
    // An empty log gives 0, so a follower that starts on it can pass the result straight to
    // AdminEventsAfter.
    Statement& s = db.Prepare("SELECT COALESCE(MAX(seq), 0) FROM admin_events");
    const std::int64_t seq = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return seq;
  });
}

// Returns the events after `seq` in ascending order, without `seq` itself, so the last one's
// number is the argument for the next call.
StoreResult<std::vector<AdminEvent>> SqliteStore::AdminEventsAfter(std::int64_t seq) {
  return ReadOnly<std::vector<AdminEvent>>("read events", [&](Connection& db) {
    std::vector<AdminEvent> events;
    Statement& s = db.Prepare(
        "SELECT seq, kind, COALESCE(user_id, 0), COALESCE(entry_id, 0), COALESCE(score, 0), COALESCE(reached_ms, 0), "
        "COALESCE(lb_version, 0) FROM admin_events WHERE seq > ?1 ORDER BY seq");
    s.Bind(1, seq);
    while (s.Step()) {
      // Columns that an event does not use are NULL in the table and arrive as 0. The user id
      // fills both the event and its score entry.
      events.push_back(AdminEvent{s.Int(0), rules::EventKind(s.Int(1)), s.Int(2),
                                  KeptScore{s.Int(3), s.Int(2), s.Real(4), s.Int(5)}, s.Int(6)});
    }
    s.Reset();
    return events;
  });
}

StoreResult<AdminOutcome> SqliteStore::SetBanned(std::string_view name, bool banned) {
  return Write<AdminOutcome>("set ban", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, name);
    if (const AdminOutcome decided = rules::BanDecision(user, banned); decided != AdminOutcome::kDone) return decided;
    // The scores stay in their tables; the board queries filter on `banned`, so lifting a ban
    // brings them back without any being restored.
    db.Prepare("UPDATE users SET banned = ?1 WHERE id = ?2")
        .Bind(1, static_cast<std::int64_t>(banned))
        .Bind(2, user->id)
        .Run();
    // Tells a running server to look at the user again, since this change may come from another
    // process.
    RecordEvent(db, rules::kEventUser, user->id);
    return AdminOutcome::kDone;
  });
}

StoreResult<AdminOutcome> SqliteStore::AdminRename(std::string_view oldName, std::string_view newName, Millis now) {
  return Write<AdminOutcome>("rename", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, oldName);
    // The holder of the new name and the name itself both go to the rule, which decides before
    // anything is written.
    const AdminOutcome decided = rules::AdminRenameDecision(user, FindUser(db, newName), newName);
    if (decided != AdminOutcome::kDone) return decided;
    // Sets renamed_ms as a player's own rename does, so the rules that look at the last rename see
    // this one as well.
    db.Prepare("UPDATE users SET name = ?1, renamed_ms = ?2 WHERE id = ?3")
        .Bind(1, newName)
        .Bind(2, now)
        .Bind(3, user->id)
        .Run();
    RecordEvent(db, rules::kEventUser, user->id);
    return AdminOutcome::kDone;
  });
}

StoreResult<bool> SqliteStore::CreateTreatCode(const TreatCode& code) {
  return Write<bool>("create treat code", [&](Connection& db) {
    db.Prepare(
          "INSERT OR IGNORE INTO treat_codes(code, amount, max_uses, uses, created_ms, expires_ms) "
          "VALUES (?1, ?2, ?3, 0, ?4, ?5)")
        .Bind(1, code.code)
        .Bind(2, code.amount)
        .Bind(3, static_cast<std::int64_t>(code.maxUses))
        .Bind(4, code.createdMs)
        .Bind(5, code.expiresMs)
        .Run();
    // A code that exists already is left as it was, with its amount and uses, and the answer is
    // false.
    return db.Changes() == 1;
  });
}

StoreResult<std::vector<TreatCode>> SqliteStore::ListTreatCodes() {
  return ReadOnly<std::vector<TreatCode>>("list treat codes", [&](Connection& db) {
    std::vector<TreatCode> codes;
    Statement& s = db.Prepare(
        "SELECT code, amount, max_uses, uses, created_ms, expires_ms FROM treat_codes ORDER BY created_ms, code");
    while (s.Step()) {
      codes.push_back(TreatCode{s.Text(0), s.Real(1), static_cast<int>(s.Int(2)), static_cast<int>(s.Int(3)),
                                s.Int(4), s.Int(5)});
    }
    s.Reset();
    return codes;
  });
}

StoreResult<bool> SqliteStore::RevokeTreatCode(std::string_view code, Millis now) {
  return Write<bool>("revoke treat code", [&](Connection& db) {
    // MIN brings the expiry forward but does not extend it: at time 5000 an expiry of 9000 becomes
    // 5000, and one of 1000 stays.
    db.Prepare("UPDATE treat_codes SET expires_ms = MIN(expires_ms, ?2) WHERE code = ?1").Bind(1, code).Bind(2, now).Run();
    // An update counts the rows it matched, even if the value stayed the same. So a code that had
    // already expired gives true, and only an unknown one false.
    return db.Changes() == 1;
  });
}

StoreResult<bool> SqliteStore::SetVersion(std::string_view version) {
  return Write<bool>("set version", [&](Connection& db) {
    db.Prepare(
          "INSERT INTO settings(key, value) VALUES ('version', ?1) ON CONFLICT(key) DO UPDATE SET value = "
          "excluded.value")
        .Bind(1, version)
        .Run();
    // The event has no user; it tells a running server that the version setting was written.
    RecordEvent(db, rules::kEventVersion, std::nullopt);
    return true;
  });
}

StoreResult<StoreStats> SqliteStore::Stats(Millis now) {
  return ReadOnly<StoreStats>("stats", [&](Connection& db) {
    // The SQL text is the cache key by address, so this helper must be given string literals. The
    // bound is for queries with a ?1.
    auto count = [&](const char* sql, std::optional<Millis> bound = std::nullopt) {
      Statement& s = db.Prepare(sql);
      if (bound) s.Bind(1, *bound);
      const long long n = s.Step() ? s.Int(0) : 0;
      s.Reset();
      return n;
    };
    StoreStats stats;
    stats.users = count("SELECT COUNT(*) FROM users");
    stats.bannedUsers = count("SELECT COUNT(*) FROM users WHERE banned = 1");
    stats.keptScores = count("SELECT COUNT(*) FROM scores");
    stats.backups = count("SELECT (SELECT COUNT(*) FROM exports) + (SELECT COUNT(*) FROM automatic_backups)");
    // Uses the cutoff that ImportBackup uses, so the number is that of codes which can still be
    // imported.
    stats.exportCodes = count("SELECT COUNT(*) FROM exports WHERE used_ms IS NULL AND created_ms > ?1",
                              rules::ExportCodeCreatedAfter(now, options_.rules));
    stats.treatCodes = count("SELECT COUNT(*) FROM treat_codes");
    return stats;
  });
}

StoreResult<std::vector<std::pair<std::string, double>>> SqliteStore::Top(int count) {
  return ReadOnly<std::vector<std::pair<std::string, double>>>("top", [&](Connection& db) {
    std::vector<std::pair<std::string, double>> rows;
    Statement& s = db.Prepare(
        "SELECT u.name, s.score FROM scores s JOIN users u ON u.id = s.user_id WHERE u.banned = 0 "
        "ORDER BY " LUNADRIFT_SQL_LEADERBOARD_ORDER("s.") " LIMIT ?1");
    // SQLite takes a negative LIMIT as no limit, so a negative count would return the whole board.
    s.Bind(1, static_cast<std::int64_t>(count));
    while (s.Step()) rows.emplace_back(s.Text(0), s.Real(1));
    s.Reset();
    return rows;
  });
}

StoreResult<std::vector<std::pair<std::string, double>>> SqliteStore::SearchUsers(std::string_view prefix, int limit) {
  return ReadOnly<std::vector<std::pair<std::string, double>>>("search users", [&](Connection& db) {
    std::vector<std::pair<std::string, double>> rows;
    // The name column compares without case, so a range over it is the
    // case-insensitive prefix and uses its index; '~' sorts after every
    // letter and digit.
    Statement& s = db.Prepare(
        "SELECT u.name, COALESCE(MAX(s.score), 0) FROM users u LEFT JOIN scores s ON s.user_id = u.id "
        "WHERE u.banned = 0 AND u.name >= ?1 AND u.name < ?1 || '~' GROUP BY u.id ORDER BY u.name LIMIT ?2");
    // For the prefix "an" the range runs from "an" up to but not including "an~", which takes in
    // "Anna" and leaves out "Bob". `||` binds tighter than `<`, so the upper bound is joined
    // before it is compared. Unlike in a LIKE pattern, '%' and '_' in the prefix have no special
    // meaning.
    s.Bind(1, prefix);
    s.Bind(2, static_cast<std::int64_t>(limit));
    while (s.Step()) rows.emplace_back(s.Text(0), s.Real(1));
    s.Reset();
    return rows;
  });
}

StoreResult<RunOutcome> SqliteStore::SubmitRun(const RunSubmission& run, const RunLimits& limits, Millis now) {
  return Write<RunOutcome>("submit run", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, run.name);
    // The digest is looked up across all users, so one recording cannot be submitted under two
    // names.
    Statement& seen = db.Prepare("SELECT 1 FROM runs WHERE digest = ?1");
    seen.Bind(1, run.digest);
    const bool duplicate = seen.Step();
    seen.Reset();
    // Answered ahead of the limits, so sending a run again after a lost reply gives the same
    // answer even when the queue is full. An unknown or banned user goes on to RunRefusal instead.
    if (user && !user->banned && duplicate) return RunOutcome::kDuplicate;
    // The length of the queue over all users; the count below is this user's alone, and stays 0
    // when the name is unknown.
    const std::int64_t queued = CountOf(db.Prepare("SELECT count(*) FROM runs WHERE status = 0"));
    std::int64_t recent = 0;
    if (user) {
      recent = CountOf(db.Prepare("SELECT count(*) FROM runs WHERE user_id = ?1 AND received_ms > ?2")
                           .Bind(1, user->id)
                           .Bind(2, rules::RunsCountedSince(now)));
    }
    const std::optional<RunOutcome> refused = rules::RunRefusal(user, run.verifiable, queued, recent, limits);
    // An unverifiable run is stored although it is refused, so that a score matching it can be
    // judged by its status. Other refusals store nothing. The insert relies on RunRefusal having
    // turned away a missing user.
    if (refused && *refused != RunOutcome::kUnverifiable) return *refused;
    const RunStatus status = refused ? RunStatus::kUnverifiable : RunStatus::kPending;
    db.Prepare(
          "INSERT INTO runs(user_id, claimed, build_id, digest, received_ms, status, replay) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .Bind(1, user->id)
        .Bind(2, run.claimed)
        .Bind(3, run.buildId)
        .Bind(4, run.digest)
        .Bind(5, now)
        .Bind(6, static_cast<std::int64_t>(status))
        .BindBlob(7, run.replay)
        .Run();
    // Each new run drops the replay of the run that many ids before it: with 100 kept, inserting
    // id 250 clears the replay of id 150. A pending run is spared, because a worker still needs
    // the bytes. The row itself stays for matching and history.
    db.Prepare("UPDATE runs SET replay = NULL WHERE id = ?1 AND status <> 0")
        .Bind(1, db.LastInsertId() - rules::kKeptReplays)
        .Run();
    return refused ? *refused : RunOutcome::kTaken;
  });
}

// Hands the oldest waiting run to a worker for `lease` milliseconds. Choosing and marking happen
// in one write transaction, so two workers cannot take the same run. If no verdict arrives in time
// the run becomes available again: taken at 1000000 with a lease of 60000, it can be taken anew
// from 1060000.
StoreResult<std::optional<RunJob>> SqliteStore::TakeRunJob(Millis now, Millis lease) {
  return Write<std::optional<RunJob>>("take run", [&](Connection& db) {
    std::optional<RunJob> job;
    for (;;) {
      Statement& s = db.Prepare(
          "SELECT id, build_id, replay, attempts FROM runs WHERE status = 0 AND lease_until <= ?1 ORDER BY id LIMIT 1");
      s.Bind(1, now);
      if (!s.Step()) {
        s.Reset();
        return job;
      }
      // Copies the replay out, since the statement is reset before the row is updated.
      RunJob taken{s.Int(0), s.Text(1), s.Blob(2)};
      const std::int64_t attempts = s.Int(3);
      s.Reset();
      // The count is of earlier takes. With a limit of 3, takes at 0, 1 and 2 hand the run out,
      // and the next one finds 3 and marks it failed.
      if (attempts >= kRunAttempts) {
        // Taken that often without a verdict: each worker that took it died.
        db.Prepare("UPDATE runs SET status = ?2, detail = ?3, lease_until = 0 WHERE id = ?1")
            .Bind(1, taken.id)
            .Bind(2, static_cast<std::int64_t>(RunStatus::kFailed))
            .Bind(3, std::string_view("no verdict after " + std::to_string(attempts) + " attempts"))
            .Run();
        // Looks for the next run in the same call, so a run that was given up does not leave the
        // worker without a job. The loop ends because each such run leaves status 0.
        continue;
      }
      db.Prepare("UPDATE runs SET lease_until = ?2, attempts = attempts + 1 WHERE id = ?1")
          .Bind(1, taken.id)
          .Bind(2, now + lease)
          .Run();
      job = std::move(taken);
      return job;
    }
  });
}

// Records a worker's verdict and settles the held scores that the run stands for. The run's status
// and the effects on the board are one transaction, so a crash cannot leave a verified run with
// its score still waiting.
StoreResult<ScoreResult> SqliteStore::FinishRun(std::int64_t run, const RunVerdict& verdict, Millis window,
                                                Millis now) {
  (void)now;
  return Write<ScoreResult>("finish run", [&](Connection& db) {
    ScoreResult result;
    LeaderboardChange& change = result.change;
    Statement& find = db.Prepare("SELECT user_id, claimed, received_ms, status FROM runs WHERE id = ?1");
    find.Bind(1, run);
    // The run can be gone, for instance after DeleteUser while a worker had it; the verdict is
    // then dropped.
    if (!find.Step()) {
      find.Reset();
      return result;
    }
    const UserId user = find.Int(0);
    const double claimed = find.Real(1);
    const Millis received = find.Int(2);
    const auto before = static_cast<RunStatus>(find.Int(3));
    find.Reset();
    if (before != RunStatus::kPending) return result;  // a verdict came already (a lease that ran out)
    const RunStatus status = rules::JudgedStatus(verdict, claimed);
    Statement& update = db.Prepare(
        "UPDATE runs SET status = ?2, verified_score = ?3, detail = ?4, lease_until = 0, "
        "replay = CASE WHEN ?2 = 1 THEN NULL ELSE replay END WHERE id = ?1");
    // ?2 appears twice in the statement: as the new status, and in the CASE that drops the replay
    // of a verified run and keeps it for the others.
    update.Bind(1, run).Bind(2, static_cast<std::int64_t>(status));
    if (verdict.score) {
      update.Bind(3, *verdict.score);
    } else {
      // Without a replayed score the column is NULL, which ListFlagged and LoadPlayer turn into an
      // unset value and not a score of 0.
      update.BindNull(3);
    }
    update.Bind(4, verdict.detail).Run();
    // Any other status says nothing about the score itself, so held scores keep waiting.
    if (status != RunStatus::kVerified && status != RunStatus::kRejected) return result;
    // The held scores this run matches.
    Statement& held = db.Prepare(
        "SELECT id, reached_ms FROM held_scores WHERE user_id = ?1 AND score = ?2 AND status = 0 "
        "AND reached_ms BETWEEN ?3 AND ?4 ORDER BY id");
    // The same window that MatchingRun uses, seen from the run's side: this covers scores that
    // came before the verdict, MatchingRun those that come after it. A run received at 10000 with
    // a window of 5000 settles scores reached from 5000 to 15000.
    held.Bind(1, user).Bind(2, claimed).Bind(3, received - window).Bind(4, received + window);
    // Collected before the loop, which updates and deletes rows of the table being read.
    std::vector<std::pair<std::int64_t, Millis>> matched;
    while (held.Step()) matched.emplace_back(held.Int(0), held.Int(1));
    held.Reset();
    const std::optional<UserRow> owner = FindUserById(db, user);
    for (const auto& [id, reached] : matched) {
      // Reported for either verdict, because the user's set of held scores changes in both.
      change.held.push_back(user);
      if (status == RunStatus::kRejected) {
        // Kept as rejected and not deleted, so that ListFlagged can show it as held and an admin
        // can still approve it with ReviewScore.
        db.Prepare("UPDATE held_scores SET status = 2 WHERE id = ?1").Bind(1, id).Run();
        continue;
      }
      db.Prepare("DELETE FROM held_scores WHERE id = ?1").Bind(1, id).Run();
      // A banned user's scores stay off the board.
      if (!owner || owner->banned) continue;
      // Uses the time the score was reached and not the time of the verdict, so it ranks among
      // equal scores, and counts for its week, as if it had been accepted at once.
      ScoreResult kept = KeepScoreOfWeek(db, *owner, claimed, reached, options_.rules);
      if (kept.weekBest) result.weekBest = kept.weekBest;
      // One run can settle several held scores, so the changes are appended, not assigned.
      change.added.insert(change.added.end(), kept.change.added.begin(), kept.change.added.end());
      change.removed.insert(change.removed.end(), kept.change.removed.begin(), kept.change.removed.end());
      change.names.insert(change.names.end(), kept.change.names.begin(), kept.change.names.end());
    }
    return result;
  });
}

// The variant of SubmitScore that asks for a replayed run. A score with a verified run goes on the
// board at once; another is held, with a status derived from the best matching run, until a
// verdict or a review.
StoreResult<ScoreResult> SqliteStore::SubmitCheckedScore(std::string_view name, double score, Millis window,
                                                         Millis now) {
  return Write<ScoreResult>("submit score", [&](Connection& db) {
    ScoreResult result;
    const std::optional<UserRow> user = FindUser(db, name);
    if (auto refused = rules::ScoreRefusal(user)) {
      result.outcome = *refused;
      return result;
    }
    const RunStatus status = rules::ScoreStatusFor(MatchingRun(db, user->id, score, now, window));
    if (status == RunStatus::kVerified) return KeepScoreOfWeek(db, *user, score, now, options_.rules);
    // A score that would not enter the player's kept ones is not held either. This keeps the held
    // rows, whose number is limited, for scores that could matter.
    if (!rules::EntersKept(KeptScoresOf(db, user->id), score, options_.rules)) {
      result.outcome = ScoreOutcome::kNotKept;
      return result;
    }
    HoldScore(db, user->id, score, now, status);
    result.change.held.push_back(user->id);
    // Answers kKept although the score is only held; `change.held` is what tells the server that
    // it is not on the board yet.
    result.outcome = ScoreOutcome::kKept;
    return result;
  });
}

// --- player data (admin) -----------------------------------------------

namespace {

// Unlike RecordEvent this stores the whole entry, since a follower reads the event after the row
// is gone and could not look it up.
void RecordRemoved(Connection& db, const KeptScore& score) {
  db.Prepare("INSERT INTO admin_events(kind, user_id, entry_id, score, reached_ms) VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, static_cast<std::int64_t>(rules::kEventScoreRemoved))
      .Bind(2, score.user)
      .Bind(3, score.id)
      .Bind(4, score.score)
      .Bind(5, score.reachedMs)
      .Run();
}

// Reads six neighbouring columns from `first`: version, terms_agree, high_score, treats,
// about_reward and unlocks. The queries in LoadPlayer must select them in this order. With `first`
// at 3, the unlocks are column 8.
BackupRecord RecordAt(const Statement& s, int first) {
  BackupRecord record{s.Text(first), s.Int(first + 1), s.Real(first + 2), s.Real(first + 3), s.Int(first + 4) != 0, {}};
  ReadUnlocks(s.Text(first + 5), record);
  return record;
}

}  // namespace

// Gathers what the tables hold about one player, in one snapshot, so that the parts agree with
// each other.
StoreResult<PlayerData> SqliteStore::LoadPlayer(std::string_view name) {
  return ReadOnly<PlayerData>("load player", [&](Connection& db) {
    PlayerData p;
    Statement& u =
        db.Prepare("SELECT id, name, created_ms, renamed_ms, banned, last_export_ms, account_key IS NOT NULL FROM users "
                   "WHERE name = ?1");
    u.Bind(1, name);
    if (u.Step()) {
      p.found = true;
      p.id = u.Int(0);
      p.name = u.Text(1);
      p.createdMs = u.Int(2);
      if (!u.IsNull(3)) p.renamedMs = u.Int(3);
      p.banned = u.Int(4) != 0;
      if (!u.IsNull(5)) p.lastExportMs = u.Int(5);
      p.hasAccountKey = u.Int(6) != 0;  // whether, never the key
    }
    u.Reset();
    if (!p.found) return p;
    for (const KeptScore& kept : KeptScoresOf(db, p.id)) {
      std::int64_t rank = 0;
      // A banned player is not on the board, and a rank of 0 says so.
      if (!p.banned) {
        Statement& above = db.Prepare(
            "SELECT COUNT(*) FROM scores s JOIN users u ON u.id = s.user_id WHERE u.banned = 0 AND s.score > ?1");
        above.Bind(1, kept.score);
        // One more than the number of strictly higher scores, so equal scores share a rank: 90, 80
        // and 80 give 1, 2 and 2. The player's own higher scores count as well.
        rank = (above.Step() ? above.Int(0) : 0) + 1;
        above.Reset();
      }
      p.scores.push_back(PlayerData::Score{kept, rank});
    }
    Statement& e = db.Prepare(
        "SELECT code, created_ms, used_ms, version, terms_agree, high_score, treats, about_reward, unlocks "
        "FROM exports WHERE user_id = ?1 ORDER BY created_ms, id");
    e.Bind(1, p.id);
    while (e.Step()) {
      std::optional<Millis> used;
      if (!e.IsNull(2)) used = e.Int(2);
      p.exports.push_back(PlayerData::Export{e.Text(0), e.Int(1), used, RecordAt(e, 3)});
    }
    e.Reset();
    Statement& a = db.Prepare(
        "SELECT created_ms, version, terms_agree, high_score, treats, about_reward, unlocks FROM automatic_backups "
        "WHERE user_id = ?1");
    a.Bind(1, p.id);
    // One row at most, since StoreAutomaticBackup replaces the row of the same user.
    if (a.Step()) {
      p.automaticBackupMs = a.Int(0);
      p.automaticBackup = RecordAt(a, 1);
    }
    a.Reset();
    Statement& r = db.Prepare(
        "SELECT r.code, t.amount, r.redeemed_ms FROM treat_redemptions r JOIN treat_codes t ON t.code = r.code "
        "WHERE r.redeemer = ?1 ORDER BY r.redeemed_ms, r.code");
    // Finds what was redeemed as this user. Redemptions made without a known name are stored under
    // another redeemer and do not appear.
    r.Bind(1, rules::UserRedeemer(p.id));
    while (r.Step()) p.redemptions.push_back(PlayerData::Redemption{r.Text(0), r.Real(1), r.Int(2)});
    r.Reset();
    Statement& runs = db.Prepare("SELECT claimed, status, verified_score, received_ms FROM runs WHERE user_id = ?1 ORDER BY id");
    runs.Bind(1, p.id);
    while (runs.Step()) {
      PlayerData::Run run{runs.Real(0), static_cast<RunStatus>(runs.Int(1)), std::nullopt, runs.Int(3)};
      if (!runs.IsNull(2)) run.replayed = runs.Real(2);
      p.runs.push_back(run);
    }
    runs.Reset();
    Statement& held = db.Prepare("SELECT score, reached_ms, status FROM held_scores WHERE user_id = ?1 ORDER BY id");
    held.Bind(1, p.id);
    while (held.Step()) p.held.push_back(PlayerData::Held{held.Real(0), held.Int(1), static_cast<RunStatus>(held.Int(2))});
    held.Reset();
    return p;
  });
}

// Removes the player's rows and leaves events for a running server, in one transaction, so there
// is no state with half a player.
StoreResult<AdminOutcome> SqliteStore::DeleteUser(std::string_view name) {
  return Write<AdminOutcome>("delete user", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, name);
    if (!user) return AdminOutcome::kUnknownUser;
    // Recorded before the deletes, while the entries can still be read.
    for (const KeptScore& kept : KeptScoresOf(db, user->id)) RecordRemoved(db, kept);
    // The code keeps its count of uses: the redemption happened.
    db.Prepare("DELETE FROM treat_redemptions WHERE redeemer = ?1").Bind(1, rules::UserRedeemer(user->id)).Run();
    // The users row goes last: the writer enforces foreign keys, so rows that refer to it have to
    // be gone by then. A new table that holds a user_id needs a line here.
    for (const char* sql : {"DELETE FROM runs WHERE user_id = ?1", "DELETE FROM held_scores WHERE user_id = ?1",
                            "DELETE FROM scores WHERE user_id = ?1", "DELETE FROM week_bests WHERE user_id = ?1",
                            "DELETE FROM exports WHERE user_id = ?1", "DELETE FROM automatic_backups WHERE user_id = ?1",
                            "DELETE FROM users WHERE id = ?1"}) {
      db.Prepare(sql).Bind(1, user->id).Run();
    }
    // Holds just the id, which is what remains to identify the user.
    RecordEvent(db, rules::kEventUserDeleted, user->id);
    return AdminOutcome::kDone;
  });
}

// Returns the number of entries removed: nullopt for an unknown name, 0 when the player has no
// such score.
StoreResult<std::optional<int>> SqliteStore::DeleteScore(std::string_view name, double score) {
  return Write<std::optional<int>>("delete score", [&](Connection& db) -> std::optional<int> {
    const std::optional<UserRow> user = FindUser(db, name);
    if (!user) return std::nullopt;
    std::vector<KeptScore> kept = KeptScoresOf(db, user->id);
    std::vector<KeptScore> gone;
    for (const KeptScore& k : kept) {
      // An exact comparison of doubles, so the caller must pass the stored value. Several entries
      // with the same score all go.
      if (k.score != score) continue;
      RecordRemoved(db, k);
      DeleteScoreRow(db, k.id);
      gone.push_back(k);
    }
    // What is left is the choice for the replacement below, so the removed entries must be out of
    // it first.
    std::erase_if(kept, [&](const KeptScore& k) { return k.score == score; });
    // A removed score that was its week's best gives way to the best kept
    // score left in that week, if any.
    for (const KeptScore& k : gone) {
      const int week = WeekOf(k.reachedMs);
      // Score and time must both match: a week's best that came from another play with the same
      // score stays.
      db.Prepare("DELETE FROM week_bests WHERE week = ?1 AND user_id = ?2 AND score = ?3 AND reached_ms = ?4")
          .Bind(1, static_cast<std::int64_t>(week))
          .Bind(2, user->id)
          .Bind(3, k.score)
          .Bind(4, k.reachedMs)
          .Run();
      // This entry was not its week's best, so that week needs no replacement.
      if (db.Changes() == 0) continue;
      // Looks only among the scores still kept. If the week has none of them, the user has no row
      // for it any more.
      if (const auto next = rules::BestOfWeek(kept, week)) {
        db.Prepare("INSERT OR IGNORE INTO week_bests(week, user_id, score, reached_ms) VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, static_cast<std::int64_t>(week))
            .Bind(2, user->id)
            .Bind(3, next->score)
            .Bind(4, next->reachedMs)
            .Run();
      }
    }
    // Sent after the removals, so a follower also rereads the user, including the weeks' bests
    // that the removal events do not mention.
    if (!gone.empty()) RecordEvent(db, rules::kEventUser, user->id);
    return static_cast<int>(gone.size());
  });
}

StoreResult<RetentionResult> SqliteStore::PurgeExpired(Millis addressesBefore, Millis now) {
  return Write<RetentionResult>("purge expired data", [&](Connection& db) {
    RetentionResult result;
    // The row stays (the code's count of uses stands), unique, without the
    // address.
    db.Prepare(
          "UPDATE treat_redemptions SET redeemer = 'cleared:' || lower(hex(randomblob(16))) "
          "WHERE substr(redeemer, 1, 8) = 'address:' AND redeemed_ms < ?1")
        .Bind(1, addressesBefore)
        .Run();
    // Read at once, because the delete below overwrites the change count.
    result.addressesCleared = db.Changes();
    // The exact opposite of the test in ImportBackup: a code goes if it was used, or if it was
    // created at or before the cutoff. With a cutoff of 5000, a code from 5000 goes and one from
    // 5001 stays, so no code that could still be imported is lost.
    db.Prepare("DELETE FROM exports WHERE used_ms IS NOT NULL OR created_ms <= ?1")
        .Bind(1, rules::ExportCodeCreatedAfter(now, options_.rules))
        .Run();
    result.exportCodesPurged = db.Changes();
    return result;
  });
}

// Lists rejected runs that no admin has reviewed; ReviewScore sets `reviewed` and takes them off.
// The last column says whether a held score with the claimed value exists for the user.
StoreResult<std::vector<FlaggedRun>> SqliteStore::ListFlagged() {
  return ReadOnly<std::vector<FlaggedRun>>("list flagged", [&](Connection& db) {
    std::vector<FlaggedRun> rows;
    Statement& s = db.Prepare(
        "SELECT u.name, r.claimed, r.verified_score, r.received_ms, "
        "EXISTS (SELECT 1 FROM held_scores h WHERE h.user_id = r.user_id AND h.score = r.claimed) "
        "FROM runs r JOIN users u ON u.id = r.user_id WHERE r.status = 2 AND r.reviewed = 0 "
        "ORDER BY u.name, r.received_ms");
    while (s.Step()) {
      FlaggedRun row{s.Text(0), s.Real(1), std::nullopt, s.Int(3), s.Int(4) != 0};
      if (!s.IsNull(2)) row.replayed = s.Real(2);
      rows.push_back(std::move(row));
    }
    s.Reset();
    return rows;
  });
}

StoreResult<std::vector<KeptScore>> SqliteStore::LoadWeek(int week) {
  return ReadOnly<std::vector<KeptScore>>("load week", [&](Connection& db) {
    Statement& s = db.Prepare(
        "SELECT w.user_id, w.score, w.reached_ms FROM week_bests w JOIN users u ON u.id = w.user_id "
        "WHERE w.week = ?1 AND u.banned = 0 ORDER BY w.score DESC, w.reached_ms, w.user_id");
    // Ties go to the score reached first and then to the lower user id, which makes the order the
    // same on every load.
    s.Bind(1, static_cast<std::int64_t>(week));
    std::vector<KeptScore> rows;
    while (s.Step()) rows.push_back(KeptScore{s.Int(0), s.Int(0), s.Real(1), s.Int(2)});
    s.Reset();
    return rows;
  });
}

// Settles one score by hand: approving puts held copies on the board, rejecting removes the score
// from the held list and from the board. Both mark the matching rejected runs as reviewed.
StoreResult<AdminOutcome> SqliteStore::ReviewScore(std::string_view name, double score, bool approve, Millis now) {
  (void)now;
  return Write<AdminOutcome>("review score", [&](Connection& db) {
    const std::optional<UserRow> user = FindUser(db, name);
    if (!user) return AdminOutcome::kUnknownUser;
    Statement& held = db.Prepare("SELECT id, reached_ms FROM held_scores WHERE user_id = ?1 AND score = ?2 ORDER BY id");
    // Rows of any status match, so an admin can decide on a pending score as well as on a rejected
    // or withdrawn one.
    held.Bind(1, user->id).Bind(2, score);
    std::vector<std::pair<std::int64_t, Millis>> found;
    while (held.Step()) found.emplace_back(held.Int(0), held.Int(1));
    held.Reset();
    Statement& kept = db.Prepare("SELECT id, reached_ms FROM scores WHERE user_id = ?1 AND score = ?2");
    kept.Bind(1, user->id).Bind(2, score);
    std::vector<std::pair<EntryId, Millis>> onBoard;
    while (kept.Step()) onBoard.emplace_back(kept.Int(0), kept.Int(1));
    kept.Reset();
    db.Prepare("UPDATE runs SET reviewed = 1 WHERE user_id = ?1 AND claimed = ?2 AND status = 2")
        .Bind(1, user->id)
        .Bind(2, score)
        .Run();
    // Taken before the next statement changes the count.
    const bool flagCleared = db.Changes() > 0;
    // Nothing to do: no held row, no flag to clear, and either an approval, which leaves board
    // entries alone, or no entry to take down. Returning here also avoids an event without a
    // change.
    if (found.empty() && (approve || onBoard.empty()) && !flagCleared) return AdminOutcome::kUnchanged;
    for (const auto& [id, reached] : found) {
      // Goes for both decisions; the rejecting branch below adds rows anew only for entries that
      // were on the board.
      db.Prepare("DELETE FROM held_scores WHERE id = ?1").Bind(1, id).Run();
      // Keeps the original time. The returned change is not used: the event at the end makes a
      // running server read the user again.
      if (approve) KeepScoreOfWeek(db, *user, score, reached, options_.rules);
    }
    if (!approve) {
      // Kept as withdrawn, so a running server's index lets go of the entry.
      for (const auto& [id, reached] : onBoard) {
        // The entry's old id is stored with it, and LoadUserLeaderboard reports it as withdrawn.
        db.Prepare("INSERT INTO held_scores(user_id, score, reached_ms, status, entry_id) VALUES (?1, ?2, ?3, 2, ?4)")
            .Bind(1, user->id)
            .Bind(2, score)
            .Bind(3, reached)
            .Bind(4, id)
            .Run();
        DeleteScoreRow(db, id);
      }
      // Off its week's board too (the follower's recheck reloads it).
      db.Prepare("DELETE FROM week_bests WHERE user_id = ?1 AND score = ?2").Bind(1, user->id).Bind(2, score).Run();
    }
    // Written last and in the same transaction, so a follower that sees it finds the finished
    // state.
    RecordEvent(db, rules::kEventUser, user->id);
    return AdminOutcome::kDone;
  });
}

// Answers position by position, so the result has the length and order of the input. A score
// counts as verified when this user has a verified run that claimed exactly that value.
StoreResult<std::vector<bool>> SqliteStore::VerifiedScores(const std::vector<std::pair<UserId, double>>& scores) {
  return ReadOnly<std::vector<bool>>("verified scores", [&](Connection& db) {
    std::vector<bool> verified;
    Statement& s = db.Prepare("SELECT EXISTS (SELECT 1 FROM runs WHERE user_id = ?1 AND claimed = ?2 AND status = 1)");
    for (const auto& [user, score] : scores) {
      s.Bind(1, user).Bind(2, score);
      verified.push_back(s.Step() && s.Int(0) != 0);
      // Needed on each round: SQLite refuses to bind to a statement that is still on a row.
      s.Reset();
    }
    return verified;
  });
}

StoreResult<std::optional<KeptScore>> SqliteStore::LoadUserWeekBest(UserId user, int week) {
  return ReadOnly<std::optional<KeptScore>>("load week best", [&](Connection& db) {
    Statement& s = db.Prepare(
        "SELECT w.score, w.reached_ms FROM week_bests w JOIN users u ON u.id = w.user_id "
        "WHERE w.week = ?1 AND w.user_id = ?2 AND u.banned = 0");
    s.Bind(1, static_cast<std::int64_t>(week));
    s.Bind(2, user);
    std::optional<KeptScore> best;
    // No row for the week and a banned user both give nullopt.
    if (s.Step()) best = KeptScore{user, user, s.Real(0), s.Int(1)};
    s.Reset();
    return best;
  });
}

StoreResult<std::vector<std::pair<int, std::int64_t>>> SqliteStore::ListWeeks(int limit) {
  return ReadOnly<std::vector<std::pair<int, std::int64_t>>>("list weeks", [&](Connection& db) {
    Statement& s = db.Prepare(
        "SELECT w.week, count(*) FROM week_bests w JOIN users u ON u.id = w.user_id WHERE u.banned = 0 "
        "GROUP BY w.week ORDER BY w.week DESC LIMIT ?1");
    // Newest week first. The number beside each week is that of its players who are not banned,
    // and a week with none of those is absent.
    s.Bind(1, static_cast<std::int64_t>(limit));
    std::vector<std::pair<int, std::int64_t>> weeks;
    while (s.Step()) weeks.emplace_back(static_cast<int>(s.Int(0)), s.Int(1));
    s.Reset();
    return weeks;
  });
}

StoreResult<std::vector<std::pair<UserId, std::string>>> SqliteStore::UserNames(const std::vector<UserId>& users) {
  return ReadOnly<std::vector<std::pair<UserId, std::string>>>("read names", [&](Connection& db) {
    std::vector<std::pair<UserId, std::string>> names;
    for (UserId id : users) {
      // Ids without a user are left out, so the result can be shorter than the input; each name
      // carries its id for matching. Banned users are included.
      if (auto row = FindUserById(db, id)) names.emplace_back(id, std::move(row->name));
    }
    return names;
  });
}

}  // namespace server
