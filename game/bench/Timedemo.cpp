#include "game/bench/Timedemo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/core/EngineContext.h"
#include "engine/core/FrameTimer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScaledSprites.h"
#include "engine/store/PreferenceStore.h"
#include "game/Game.h"
#include "game/bench/FrameStats.h"
#include "game/data/DataController.h"
#include "game/run/AutoplayBot.h"
#include "game/scenes/Scenes.h"

namespace game {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Read during static initialisation, just before main: the process start as
// far as this program can see it (the dynamic loader's work before it is not
// counted).
const SteadyClock::time_point kProcessStart = SteadyClock::now();

double MicrosSince(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// A folder for the benchmark's store, removed at the end unless the caller
// named it.
class BenchFolder {
 public:
  explicit BenchFolder(const std::string& given) {
    if (!given.empty()) {
      path_ = given;
      return;
    }
    path_ = std::filesystem::temp_directory_path() / ("lunadrift-bench-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    owned_ = true;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (owned_) std::filesystem::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
};

// A returning player's record: a high score, treats, two outfits bought and
// worn. Written through the game's own DataController so the stored values
// are exactly what a real run leaves.
void FillRecord(const std::string& folder) {
  engine::PreferenceStore store;
  if (!store.Open(folder)) engine::LogWarning("benchmark store folder is not usable: " + folder);
  engine::EngineContext ctx;
  ctx.store = &store;
  {
    engine::Scene scene(ctx, "BenchRecord", 0);
    DataController& data = scene.CreateObject("Data").Add<DataController>();
    data.AddTotalCollectibles(5000);
    (void)data.SubmitNewScore(4321);
    if (data.UnlockItem("topHat_red", data.itemCost1)) data.SaveHat("topHat_red");
    if (data.UnlockItem("collar_green", data.itemCost1)) data.SaveNeckwear("collar_green");
    data.SetTermsAgree(1);
  }
  store.Save();
}

struct Startup {
  bool ok = false;
  double fromProcessUs = 0.0;
  double fromWindowUs = 0.0;
  long long frames = 0;
};

// Starts the game as a player would (launch scene first) and runs frames
// until one has run with "MainMenu" current.
Startup MeasureStartup(const engine::AppOptions& base, const std::string& folder) {
  engine::AppOptions o = base;
  o.headless = true;
  o.dataDir = folder;
  o.frames = -1;
  o.scene.clear();
  o.screenshot.clear();
  o.report = false;
  o.renderEveryFrame = true;  // a window draws its first frames too
  Startup s;
  engine::App app(o, Description());
  if (!app.Init()) {
    engine::LogError("benchmark: " + app.error());
    return s;
  }
  const SteadyClock::time_point windowReady = SteadyClock::now();
  Setup(app, GameOptions{});
  app.SetRenderEveryFrame(true);
  app.scenes().LoadScene(0);
  app.scenes().ApplyPendingLoad();
  constexpr int kMaxFrames = 600;
  for (int i = 0; i < kMaxFrames; ++i) {
    // By name: a new scene may sit at the address of the one it replaced.
    const engine::Scene* before = app.scenes().current();
    const bool menuBefore = before && before->name() == scenes::kMainMenu;
    app.Frame(engine::App::kHeadlessFrameTime);
    app.Present();
    ++s.frames;
    if (menuBefore) {
      const SteadyClock::time_point done = SteadyClock::now();
      s.ok = true;
      s.fromProcessUs = MicrosSince(kProcessStart, done);
      s.fromWindowUs = MicrosSince(windowReady, done);
      break;
    }
  }
  if (!s.ok) engine::LogError("benchmark: the main menu did not come up");
  return s;
}

nlohmann::json StatsJson(const FrameStats& s) {
  auto round1 = [](double v) { return std::round(v * 10.0) / 10.0; };
  return {{"p50", round1(s.p50Us)}, {"p99", round1(s.p99Us)}, {"max", round1(s.maxUs)}};
}

long PeakRssKiB() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss;  // KiB on Linux
}

}  // namespace

int Timedemo::Run(const engine::AppOptions& appOptions, std::ostream& out) {
  TimedemoSettings settings;
  if (appOptions.seed) settings.seed = *appOptions.seed;
  // --frames shortens the timedemo (profiling); the figures then cover fewer frames.
  if (appOptions.frames > 0) settings.gameSeconds = static_cast<double>(appOptions.frames) / 60.0;
  BenchFolder folder(appOptions.dataDir);
  FillRecord(folder.path());
  const Startup startup = MeasureStartup(appOptions, folder.path());
  if (!startup.ok) return 1;

  engine::AppOptions o;
  o.headless = true;
  o.seed = settings.seed;
  o.dataDir = folder.path();
  o.adsMode = appOptions.adsMode;
  o.width = settings.width;
  o.height = settings.height;
  o.renderEveryFrame = true;
  engine::App app(o, Description());
  if (!app.Init()) {
    engine::LogError("benchmark: " + app.error());
    return 1;
  }
  Setup(app, GameOptions{});
  auto bot = std::make_shared<AutoplayBot>(app);
  app.AddFrameHook([bot] { bot->Frame(); });
  app.SetRenderEveryFrame(true);
  if (!app.scenes().LoadSceneNow(scenes::kMainScene)) return 1;
  // Like a level load before a timedemo: the resized sprite copies the
  // software renderer draws from are finished before timing starts (in the
  // game they are made while the menu shows).
  if (engine::ScaledSprites* scaled = app.renderer().scaledSprites()) scaled->FinishPending();

  // Game time stands still while a panel pauses the run, so the frame count
  // is open-ended; the cap only stops a run that never resumes.
  const auto nominalFrames = static_cast<std::size_t>(settings.gameSeconds * 60.0);
  const std::size_t maxFrames = nominalFrames * 4;
  std::vector<std::int64_t> logic, render, load, store, whole;
  for (auto* v : {&logic, &render, &load, &store, &whole}) v->reserve(nominalFrames + 600);
  const double startTime = app.context().time.time();
  while (app.context().time.time() - startTime < settings.gameSeconds && whole.size() < maxFrames) {
    app.Frame(engine::App::kHeadlessFrameTime);
    app.Present();
    const engine::FrameTiming& t = app.lastFrameTiming();
    logic.push_back(t.logicNs);
    render.push_back(t.renderNs);
    load.push_back(t.sceneLoadNs);
    store.push_back(t.storeNs);
    whole.push_back(t.frameNs);
  }

  // The fixed step's instructions, in frames after the timed ones so that
  // reading the counter does not weigh on the times: the same play going on.
  const engine::InstructionCounter counter;
  nlohmann::json stepInstructions;
  if (counter.ok()) {
    app.SetFixedStepCounter(&counter);
    const std::size_t counted = std::min<std::size_t>(whole.size(), 3600);
    for (std::size_t i = 0; i < counted; ++i) {
      app.Frame(engine::App::kHeadlessFrameTime);
      app.Present();
    }
    app.SetFixedStepCounter(nullptr);
    const auto steps = static_cast<double>(std::max<std::uint64_t>(app.fixedStepsCounted(), 1));
    stepInstructions = {{"perStep", std::round(static_cast<double>(app.fixedStepInstructions()) / steps)},
                        {"steps", app.fixedStepsCounted()}};
  } else {
    stepInstructions = {{"unavailable", counter.why()}};
  }

  std::vector<std::int64_t> scratch(whole.size());
  const FrameStats logicStats = FrameStats::Of(logic, scratch);
  const FrameStats renderStats = FrameStats::Of(render, scratch);
  const FrameStats wholeStats = FrameStats::Of(whole, scratch);
  const FrameStats loadStats = FrameStats::Of(load, scratch);
  const FrameStats storeStats = FrameStats::Of(store, scratch);

  // Frames over twice the median whole frame, each put down to the phase
  // that went furthest past its own median.
  const auto budgetNs = static_cast<std::int64_t>(kFrameBudgetUs * 1000.0);
  const auto spikeNs = static_cast<std::int64_t>(2.0 * wholeStats.p50Us * 1000.0);
  long long overBudget = 0;
  std::array<long long, 4> causes{};
  constexpr std::array<const char*, 4> kCauseNames{"updatePhysicsTasks", "render", "sceneLoad", "storeWrite"};
  const std::array<double, 4> medians{logicStats.p50Us, renderStats.p50Us, loadStats.p50Us, storeStats.p50Us};
  long long loads = 0;
  long long storeWrites = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i] > budgetNs) ++overBudget;
    if (load[i] > 0 && load[i] > 20000) ++loads;
    if (store[i] > 20000) ++storeWrites;
    if (whole[i] <= spikeNs) continue;
    const std::array<std::int64_t, 4> phase{logic[i], render[i], load[i], store[i]};
    std::size_t worst = 0;
    double worstExcess = -1e300;
    for (std::size_t k = 0; k < phase.size(); ++k) {
      const double excess = static_cast<double>(phase[k]) / 1000.0 - medians[k];
      if (excess > worstExcess) {
        worstExcess = excess;
        worst = k;
      }
    }
    ++causes[worst];
  }
  long long spikes = 0;
  nlohmann::json causeJson = nlohmann::json::object();
  for (std::size_t k = 0; k < causes.size(); ++k) {
    spikes += causes[k];
    causeJson[kCauseNames[k]] = causes[k];
  }

  nlohmann::json j;
  j["bench"] = "timedemo";
  j["scene"] = scenes::kMainScene;
  j["seed"] = settings.seed;
  j["resolution"] = std::to_string(settings.width) + "x" + std::to_string(settings.height);
  j["frames"] = static_cast<long long>(whole.size());
  j["gameSeconds"] = std::round((app.context().time.time() - startTime) * 100.0) / 100.0;
  j["runsStarted"] = bot->runsStarted();
  j["updatePhysicsTasksUs"] = StatsJson(logicStats);
  j["renderUs"] = StatsJson(renderStats);
  j["frameUs"] = StatsJson(wholeStats);
  j["sceneLoadUs"] = {{"count", loads}, {"max", StatsJson(loadStats)["max"]}};
  j["storeWriteUs"] = {{"count", storeWrites}, {"max", StatsJson(storeStats)["max"]}};
  j["framesOver8330us"] = overBudget;
  j["framesOverTwiceMedian"] = spikes;
  j["framesOverTwiceMedianBy"] = causeJson;
  j["fixedStepInstructions"] = stepInstructions;
  j["peakRssKiB"] = PeakRssKiB();
  j["startupUs"] = std::round(startup.fromProcessUs);
  j["startupAfterWindowUs"] = std::round(startup.fromWindowUs);
  j["startupFrames"] = startup.frames;
  j["goals"] = {
      {"updatePhysicsTasksP99", {{"goalUs", kUpdateP99GoalUs}, {"met", logicStats.p99Us <= kUpdateP99GoalUs}}},
      {"noMainLoopSpikes", {{"goal", 0}, {"met", spikes == 0}}},
      {"startupAfterWindow", {{"goalUs", kStartupGoalUs}, {"met", startup.fromWindowUs < kStartupGoalUs}}},
  };
  out << j.dump() << std::endl;
  return 0;
}

}  // namespace game
