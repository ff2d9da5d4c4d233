// What verifying a score costs: the determinism test's 50 recorded runs
// (tests/support/RecordedRuns), each read from its replay file and played
// again by the verifier. Reports CPU milliseconds per minute of play (3,600
// frames; the goal is 30 or less), runs verified per minute on one core, and
// the replay files' sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/Replay.h"
#include "tests/support/RecordedRuns.h"
#include "verify/Verifier.h"

namespace {

struct Corpus {
  std::vector<std::string> files;
  double frames = 0.0;
  std::vector<std::size_t> sizes;
};

const Corpus& Runs() {
  static const Corpus corpus = [] {
    Corpus c;
    std::string error;
    for (const auto& run : testsupport::RecordPlayerRuns(50, error)) {
      auto file = protocol::WriteReplay(run.replay);
      if (!file) continue;
      c.frames += static_cast<double>(run.replay.frameTimes.size());
      c.sizes.push_back(file.value().size());
      c.files.push_back(std::move(file).value());
    }
    std::sort(c.sizes.begin(), c.sizes.end());
    return c;
  }();
  return corpus;
}

void BM_VerifyRecordedRuns(benchmark::State& state) {
  const Corpus& runs = Runs();
  verify::Verifier verifier;
  if (runs.files.empty() || !verifier.Init()) {
    state.SkipWithError("no runs to verify");
    return;
  }
  double cpuMs = 0.0;
  long long verified = 0;
  int bad = 0;
  for (auto _ : state) {
    const double start = verify::ProcessCpuMs();
    for (const std::string& file : runs.files) {
      const verify::Verdict v = verifier.Verify(file);
      bad += v.kind == verify::VerdictKind::kOk ? 0 : 1;
      benchmark::DoNotOptimize(v.outcome.score);
    }
    cpuMs += verify::ProcessCpuMs() - start;
    verified += static_cast<long long>(runs.files.size());
  }
  if (bad > 0) state.SkipWithError("a recorded run did not verify");
  const double frames = runs.frames * static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_3600_frames"] = cpuMs / frames * 3600.0;
  state.counters["runs_per_minute_per_core"] = static_cast<double>(verified) / (cpuMs / 60000.0);
  state.counters["frames_per_run"] = runs.frames / static_cast<double>(runs.files.size());
  state.counters["replay_bytes_median"] = static_cast<double>(runs.sizes[runs.sizes.size() / 2]);
  state.counters["replay_bytes_max"] = static_cast<double>(runs.sizes.back());
}
BENCHMARK(BM_VerifyRecordedRuns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
