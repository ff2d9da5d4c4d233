// Keeps the shared rank set (RedisRankIndex) a faithful copy of what the
// store holds, from every instance at once and without coordination beyond
// a rebuild lock:
//   - confirms to the store the standings this instance put in, so they
//     leave its outbox;
//   - rebuilds the set from the store when it is missing (Redis was
//     flushed, restarted empty or is new), one instance at a time, in steps
//     of users; ranks answer "Connection failed" until it is complete;
//   - puts in standings that stayed unconfirmed too long (an instance died
//     between its commit and its update of the set, or the set was away);
//   - rebuilds while serving when the set is behind: the store's newest
//     confirmed version is above the highest the set ever applied (Redis
//     came back from an old snapshot).
// Runs on its own thread; every step tolerates the store or Redis being
// away and tries again at the next check.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/rank/RedisRankIndex.h"
#include "server/store/StandingJournal.h"

namespace server {

struct RankSyncOptions {
  int confirmMs = 100;       // confirmations go to the store this often
  int checkMs = 500;         // the set's state is checked this often
  int repairAfterMs = 2000;  // an unconfirmed standing this old is put in by any instance
  int rebuildBatch = 2000;   // users per rebuild step
  int lockTtlMs = 10'000;    // a rebuilding instance that died frees the lock after this long
};

class RankSync {
 public:
  RankSync(StandingJournal& journal, RedisRankIndex& index, RankSyncOptions options);
  ~RankSync();
  RankSync(const RankSync&) = delete;
  RankSync& operator=(const RankSync&) = delete;

  // One check on the caller's thread (at start, before serving): rebuilds
  // a missing set. False when Redis or the store could not be reached.
  bool CheckNow();
  void Start();
  void Stop();
  // Check soon: a request found the set missing. Any thread.
  void Wake();

 private:
  void Run();
  void Confirm();
  bool Check();
  void RepairUnconfirmed();
  void Rebuild(bool behind);

  StandingJournal& journal_;
  RedisRankIndex& index_;
  RankSyncOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool woken_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  bool troubleLogged_ = false;
};

}  // namespace server
