// What verifying a score costs: the determinism test's 50 recorded runs
// (tests/support/RecordedRuns), each read from its replay file and played
// again by the verifier. Reports CPU milliseconds per minute of play (3,600
// frames; the goal is 30 or less), runs verified per minute on one core, and
// the replay files' sizes. Also what recording costs the frame loop: the
// recorder's work in each frame of an autoplay run, and the replay file
// (made once at the run's end) of a 5-minute run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/SceneManager.h"
#include "engine/net/OfflineNetwork.h"
#include "game/Game.h"
#include "game/ads/HouseAds.h"
#include "game/run/AutoplayBot.h"
#include "game/run/GameController.h"
#include "game/run/RunReplay.h"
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

// Forwards the app's frame tap calls to the recorder and times them.
class TimedTap final : public engine::FrameTap {
 public:
  explicit TimedTap(game::RunRecorder& inner) : inner_(inner) {}
  void BeforeFrame(float& dt) override { Time([&] { inner_.BeforeFrame(dt); }); }
  void View(engine::Rect& viewport) override { Time([&] { inner_.View(viewport); }); }
  void AfterInput() override { Time([&] { inner_.AfterInput(); }); }
  void AfterFrame() override { Time([&] { inner_.AfterFrame(); }); }
  std::chrono::nanoseconds spent{0};

 private:
  template <class F>
  void Time(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    spent += std::chrono::steady_clock::now() - start;
  }
  game::RunRecorder& inner_;
};

// 5 minutes of autoplay under a window's jittered frame times (through the
// frame loop's quantisation), recorded as the game records every run: the
// recorder's own time per frame, the time to make a run's replay file at its
// end, and the size of a 5-minute run's file: a line fitted through the
// sizes of the runs the bot played (a file costs a fixed header plus a
// little per frame), taken at 18,000 frames.
void BM_RecordingPerFrame(benchmark::State& state) {
  engine::AppOptions options;
  options.headless = true;
  options.memoryStore = true;
  options.seed = 7;
  options.noTextures = true;
  engine::App app(options, game::Description());
  if (!app.Init()) {
    state.SkipWithError("no headless app");
    return;
  }
  app.SetNetwork(std::make_unique<engine::net::OfflineNetwork>());
  game::PrepareApp(app);
  game::RegisterScenes(app.scenes());
  game::ConfigureHouseAds(app.ads());
  game::RunRecorder recorder(app);
  std::vector<std::pair<double, double>> sizes;  // frames, bytes
  std::chrono::nanoseconds slowestWrite{0};
  recorder.SetListener([&](const protocol::Replay& replay, const game::RunOutcome&) {
    const auto start = std::chrono::steady_clock::now();
    const std::size_t bytes = protocol::WriteReplay(replay).value().size();
    slowestWrite = std::max(slowestWrite, std::chrono::steady_clock::now() - start);
    sizes.emplace_back(static_cast<double>(replay.frameTimes.size()), static_cast<double>(bytes));
  });
  TimedTap tap(recorder);
  app.SetFrameTap(&tap);
  game::AutoplayBot bot(app);
  app.scenes().LoadSceneNow("MainScene");
  constexpr int kFrames = 5 * 60 * 60;
  std::mt19937 jitter(11);
  std::normal_distribution<double> vsync(1.0 / 60.0, 0.0008);
  double carry = 0.0;
  for (auto _ : state) {
    tap.spent = {};
    for (int i = 0; i < kFrames; ++i) {
      bot.Frame();
      app.Frame(engine::QuantiseFrameTime(vsync(jitter), carry));
    }
  }
  state.counters["recorder_ns_per_frame"] = static_cast<double>(tap.spent.count()) / static_cast<double>(kFrames);
  state.counters["replay_file_us_max"] = static_cast<double>(slowestWrite.count()) / 1000.0;
  state.counters["runs"] = static_cast<double>(sizes.size());
  if (sizes.size() >= 2) {
    // Least squares: bytes = header + perFrame * frames.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : sizes) {
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double n = static_cast<double>(sizes.size());
    const double perFrame = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double header = (sy - perFrame * sx) / n;
    state.counters["replay_bytes_per_frame"] = perFrame;
    state.counters["replay_bytes_5_minute_run"] = header + perFrame * kFrames;
  }
  app.SetFrameTap(&recorder);
}
BENCHMARK(BM_RecordingPerFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
