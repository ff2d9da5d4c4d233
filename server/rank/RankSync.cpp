/*
 * Drives a background loop that confirms applied standings to the journal and, less often,
 * compares the shared rank set with the database to repair or rebuild it. Each check settles which
 * database the set came from, then whether it is ready, then stale unconfirmed standings, and last
 * whether its top version has fallen behind. Rebuilds and repairs go through the index's versioned
 * apply, so putting a standing in twice does no harm. Other threads reach the loop only through
 * flags: two under the mutex and an atomic one that long work polls.
 */
#include "server/rank/RankSync.h"

#include <random>

#include "server/ServerLog.h"
#include "server/telemetry/Metrics.h"

namespace server {
namespace {

// Four 32-bit draws give eight hex digits each, highest first, so a token has 32 characters. The
// index's lock scripts compare it, so only the holder can extend, finish or abandon a rebuild.
std::string RebuildToken() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    const unsigned v = device();
    for (int shift = 28; shift >= 0; shift -= 4) token += kHex[(v >> shift) & 15];
  }
  return token;
}

constexpr int kRepairBatch = 1000;
// Caps one check at 20 * 1000 = 20,000 standings, so a large backlog cannot keep the loop from its
// other work.
constexpr int kRepairBatchesPerCheck = 20;

}  // namespace

RankSync::RankSync(StandingJournal& journal, RedisRankIndex& index, RankSyncOptions options)
    : journal_(journal), index_(index), options_(options) {}

RankSync::~RankSync() { Stop(); }

void RankSync::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { Run(); });
}

void RankSync::Stop() {
  {
    // Set under the mutex so that the loop cannot miss it between testing its predicate and going
    // to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Lets a rebuild or repair in progress leave between batches; without it the join would wait for
  // the whole pass.
  stopping_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RankSync::Wake() {
  {
    std::lock_guard lock(mutex_);
    if (woken_) return;
    woken_ = true;
  }
  wake_.notify_all();
}

bool RankSync::CheckNow() { return Check(); }

void RankSync::Run() {
  auto lastCheck = std::chrono::steady_clock::now();
  for (;;) {
    bool check = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(options_.confirmMs), [this] { return stop_ || woken_; });
      if (stop_) break;
      // Cleared before the check runs, so a Wake that arrives during the check causes another one.
      check = std::exchange(woken_, false);
    }
    Confirm();
    const auto now = std::chrono::steady_clock::now();
    if (check || now - lastCheck >= std::chrono::milliseconds(options_.checkMs)) {
      Check();
      // Timed from the end of the check, so a long rebuild is not followed at once by a periodic
      // check.
      lastCheck = std::chrono::steady_clock::now();
    }
  }
  // Sends what was applied since the last pass before the thread ends.
  Confirm();
}

void RankSync::Confirm() {
  auto held = index_.TakeApplied();
  if (held.empty()) return;
  // A confirmation that cannot be sent is dropped: the standing stays in
  // the outbox and is put in (a no-op) and confirmed again later.
  if (auto done = journal_.ConfirmStandings(held); !done) LogDebug("rank sync: " + done.error());
}

bool RankSync::Check() {
  auto state = index_.ReadState();
  if (!state) {
    if (!std::exchange(troubleLogged_, true)) LogWarning("rank sync: " + state.error());
    return false;
  }
  if (std::exchange(troubleLogged_, false)) LogInfo("rank sync: Redis answers again");
  // A set built from another database (a restore, a re-created database)
  // is emptied first: its versions say nothing about this one's.
  // A database without one (its settings row removed by hand) is taken as
  // it is, rather than emptying the set at every check.
  auto generation = journal_.Generation();
  if (!generation) return false;
  auto adopted = generation.value().empty() ? engine::Result<RedisRankIndex::Source>::Ok(RedisRankIndex::Source::kSame)
                                            : index_.AdoptSource(generation.value());
  if (!adopted) return false;
  if (adopted.value() != RedisRankIndex::Source::kSame) {
    if (adopted.value() == RedisRankIndex::Source::kOther) {
      LogWarning("rank sync: the shared rank set was not built from this database (restored or re-created); "
                 "rebuilding it");
    }
    // Adopting emptied the set and its ready key, so the state read earlier no longer holds.
    state = index_.ReadState();
    if (!state) return false;
  }
  if (!state.value().ready) {
    Rebuild(false);
    return true;
  }
  RepairUnconfirmed();
  // The store first, then the set: a version the store reports confirmed
  // was in the set before its confirmation, so a set now below it lost it.
  auto newest = journal_.NewestStanding();
  if (!newest) return false;
  auto after = index_.ReadState();
  if (!after) return false;
  // With newest confirmed version 120 and top 95, the set lost data. An unconfirmed newest version
  // proves nothing, as it may not have been put in yet.
  if (after.value().ready && newest.value().confirmed && newest.value().version > 0 &&
      newest.value().version > after.value().top) {
    LogWarning("rank sync: the shared rank set is behind the database (version " +
               std::to_string(after.value().top) + " < " + std::to_string(newest.value().version) + ")");
    Rebuild(true);
  }
  return true;
}

void RankSync::RepairUnconfirmed() {
  long long repaired = 0;
  for (int batch = 0; batch < kRepairBatchesPerCheck && !stopping_; ++batch) {
    auto stale = journal_.UnconfirmedStandings(options_.repairAfterMs, kRepairBatch);
    if (!stale || stale.value().empty()) break;
    auto applied = index_.ApplyStandings(stale.value());
    if (!applied) break;
    repaired += applied.value();
    // Confirms each batch before the next is read, so the journal need not hand out the same
    // standings again.
    Confirm();
    if (stale.value().size() < static_cast<std::size_t>(kRepairBatch)) break;
  }
  if (repaired > 0) {
    LogInfo("rank sync: put " + std::to_string(repaired) + " unconfirmed standings into the shared rank set");
  }
}

void RankSync::Rebuild(bool behind) {
  const std::string token = RebuildToken();
  auto locked = index_.LockRebuild(token, options_.lockTtlMs);
  if (!locked || !locked.value()) return;  // another instance rebuilds
  const auto started = std::chrono::steady_clock::now();
  ops::Metrics::Get().Count(ops::Metrics::Counter::kRankRebuilds);
  LogInfo(std::string("rank sync: rebuilding the shared rank set from the database") +
          (behind ? " while serving" : ""));
  UserId after = 0;
  long long users = 0;
  long long scores = 0;
  for (;;) {
    if (stopping_) {
      (void)index_.AbandonRebuild(token);
      return;
    }
    auto batch = journal_.StandingsAfter(after, options_.rebuildBatch);
    if (!batch) {
      LogWarning("rank sync: rebuild stopped: " + batch.error());
      (void)index_.AbandonRebuild(token);  // the next check starts again
      return;
    }
    if (!batch.value().empty()) {
      // False keeps these standings off the list that Confirm sends.
      auto applied = index_.ApplyStandings(batch.value(), false);
      if (!applied) {
        LogWarning("rank sync: rebuild stopped: " + applied.error());
        (void)index_.AbandonRebuild(token);
        return;
      }
      users += static_cast<long long>(batch.value().size());
      for (const UserStanding& s : batch.value()) scores += s.banned ? 0 : static_cast<long long>(s.scores.size());
      // Pages by user id, which relies on batches coming in ascending order.
      after = batch.value().back().user;
    }
    // Renewed at each step, so the lock's lifetime has to cover one batch, not the whole rebuild.
    auto extended = index_.ExtendRebuild(token, options_.lockTtlMs);
    if (!extended || !extended.value()) {
      // Flushed meanwhile: what this rebuild put in is gone with the lock.
      LogWarning("rank sync: the shared rank set was cleared during the rebuild; starting again");
      Wake();
      return;
    }
    // A short batch is the last: 4500 users at 2000 a step take three steps, and 4000 also take
    // three, the third empty.
    if (batch.value().size() < static_cast<std::size_t>(options_.rebuildBatch)) break;
  }
  auto finished = index_.FinishRebuild(token);
  if (!finished || !finished.value()) {
    Wake();
    return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  LogInfo("rank sync: rebuilt the shared rank set: " + std::to_string(users) + " users, " + std::to_string(scores) +
          " kept scores in " + std::to_string(ms.count()) + " ms");
}

}  // namespace server
