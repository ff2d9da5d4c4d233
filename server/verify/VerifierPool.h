// The verifier pool: worker threads, each feeding a lunadrift-verify
// process (its --jobs mode) of the run's build with runs taken from the
// store's queue, and handing the verdicts to the writer thread. HTTP
// threads never wait on it: submitRun only queues a run and wakes a worker.
//
// The queue is the store's runs table, so with several instances on one
// database any instance's workers take any instance's runs, each run under
// a lease: a worker (or instance) that dies leaves its run to be taken
// again once the lease ends (at most kRunAttempts times).
//
// A verifier that crashes or does not answer within its wall-clock bound
// (CPU limit x 3 + 10 s: a process blocked without using CPU) is killed,
// the run is failed, and the next run gets a fresh process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/store/Store.h"

namespace server {

struct VerifierPoolSettings {
  std::vector<ServerConfig::Verifier> verifiers;
  int workers = 2;
  double cpuLimitS = 10;
  Millis leaseMs = 120'000;
  Millis matchWindowMs = 600'000;
  // How often an idle worker looks for runs queued by other instances or
  // whose lease ended.
  std::chrono::milliseconds poll{500};
};

// What a verifier's verdict line says, as a verdict on its run.
RunVerdict ParseVerdictLine(std::string_view line);

class VerifierPool {
 public:
  // `postWrite` runs a job on the writer thread; `follow` brings the rank
  // index (and the week's board) up to date with a verdict's commit there.
  VerifierPool(Store& store, const ServerClock& clock, VerifierPoolSettings settings,
               std::function<void(std::function<void()>)> postWrite,
               std::function<void(const ScoreResult&)> follow);
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  void Start();
  // Ends the workers (a verifier in the middle of a run is killed: its run
  // is taken again after its lease). Before the writer thread stops.
  void Stop();
  void Wake();
  bool Plays(std::string_view buildId) const;

 private:
  class Worker;
  void Work(Worker& worker);
  const std::filesystem::path* VerifierFor(std::string_view buildId) const;

  Store& store_;
  const ServerClock& clock_;
  VerifierPoolSettings settings_;
  std::function<void(std::function<void()>)> postWrite_;
  std::function<void(const ScoreResult&)> follow_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t wakes_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace server
