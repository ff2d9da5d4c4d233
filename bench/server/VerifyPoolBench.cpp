// The verifier pool's throughput: the determinism test's recorded runs
// (tests/support/RecordedRuns), queued in a SQLite store as submitRun
// queues them, played by a pool of 4 lunadrift-verify processes, each
// verdict written back. Prints runs verified a minute (wall clock, the
// whole path: take, hand over, replay, verdict, commit) and the verifiers'
// CPU milliseconds per minute of play (3,600 frames).
//
//   lunadrift-server-verify-bench [WORKERS [RUNS]]   (defaults 4 and 400)
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Replay.h"
#include "protocol/RequestHash.h"
#include "server/store/SqliteStore.h"
#include "server/verify/VerifierPool.h"
#include "tests/support/RecordedRuns.h"

namespace {

// RUSAGE_CHILDREN covers only children that have ended and been waited for, so a verifier still
// running adds nothing to this sum. User and system time are added: 2 s 500,000 µs in one and
// 300,000 µs in the other give 2,800 ms.
double ChildrenCpuMs() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int workers = argc > 1 ? std::atoi(argv[1]) : 4;
  const int total = argc > 2 ? std::atoi(argv[2]) : 400;
  std::string error;
  const auto recorded = testsupport::RecordPlayerRuns(50, error);
  if (recorded.empty()) {
    std::fprintf(stderr, "no recorded runs: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> files;
  // Runs parallel to files: the same index gives a replay's bytes and its frame count.
  std::vector<double> frames;
  std::string buildId;
  for (const auto& run : recorded) {
    files.push_back(protocol::WriteReplay(run.replay).value());
    frames.push_back(static_cast<double>(run.replay.frameTimes.size()));
    // The last recording's id is kept, and it serves both every submission and the single verifier
    // entry below.
    buildId = run.replay.buildId;
  }

  // The process id in the name keeps two benches running at once out of each other's database.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lunadrift-verify-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto opened = server::SqliteStore::Open({dir / "runs.db"});
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
    return 1;
  }
  std::unique_ptr<server::SqliteStore> owned = std::move(opened).value();
  server::Store& store = *owned;
  auto clock = server::MakeServerClock("").value();
  store.SetUserName("BenchRunner1", "", clock->NowMs());
  // One player owns every queued run, so both limits are set to the run count.
  server::RunLimits limits{total, total};
  double playedFrames = 0;
  for (int i = 0; i < total; ++i) {
    // The recordings are reused in turn: with 50 files, run 120 replays file 20.
    const std::string& file = files[static_cast<std::size_t>(i) % files.size()];
    // The store trusts the endpoint's digest; a distinct one a copy.
    const std::string digest = protocol::Sha256Hex(file + std::to_string(i));
    const server::RunSubmission run{"BenchRunner1", protocol::ReadReplay(file).replay.score, buildId, digest, file, true};
    // Any refusal ends the bench, because the wait below needs as many finished jobs as runs.
    if (auto r = store.SubmitRun(run, limits, clock->NowMs()); !r || r.value() != server::RunOutcome::kTaken) {
      std::fprintf(stderr, "could not queue run %d\n", i);
      return 1;
    }
    playedFrames += frames[static_cast<std::size_t>(i) % files.size()];
  }

  // The mutex and counters are declared before the pool, whose callbacks hold references to them,
  // so they are destroyed after it.
  std::mutex writer;
  std::atomic<int> done{0};
  std::atomic<int> verified{0};
  server::VerifierPoolSettings settings;
  settings.verifiers = {{buildId, LUNADRIFT_VERIFY_EXE}};
  settings.workers = workers;
  settings.poll = std::chrono::milliseconds(50);
  server::VerifierPool pool(
      store, *clock, settings,
      [&](std::function<void()> job) {
        // Jobs run one at a time, and done rises only once a job has returned.
        std::lock_guard lock(writer);
        job();
        ++done;
      },
      [&](const server::ScoreResult&) { ++verified; });
  // Taken as a baseline, so children reaped earlier are not charged to the pool.
  const double cpuBefore = ChildrenCpuMs();
  const auto start = std::chrono::steady_clock::now();
  pool.Start();
  while (done.load() < total) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Read before Stop, so shutting the pool down is not part of the throughput.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  pool.Stop();
  // Read after Stop, since verifiers count only once they have been reaped.
  const double cpuMs = ChildrenCpuMs() - cpuBefore;
  owned.reset();
  std::filesystem::remove_all(dir);

  std::printf("verifier pool: %d workers, %d runs (%.0f frames each on average) in %.2f s\n", workers, total,
              playedFrames / total, seconds);
  std::printf("  runs verified a minute     %.0f\n", total / seconds * 60.0);
  // Scales by frames played: 720,000 frames in 20 s are 200 one-minute runs, or 600 a minute.
  std::printf("  one-minute runs a minute   %.0f (at 3,600 frames a run)\n", playedFrames / 3600.0 / seconds * 60.0);
  std::printf("  verifier CPU ms a minute of play  %.1f (verifier start-up included)\n", cpuMs / (playedFrames / 3600.0));
  return 0;
}
