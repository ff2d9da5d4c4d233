/*
 * Connects the game to the engine's app, from command line to running hooks. AddGameFlags makes
 * the parser fill a GameOptions, which RunSupportCommand and Setup read afterwards, so parsing has
 * to be finished before either is called. Setup loads assets, registers scenes, then adds report
 * fields and per-frame hooks. Finished runs flow from the RunRecorder through a listener to an
 * optional file and on to the RunSubmitter. The current GameController is looked up at the moment
 * a report or replay is made, and may be absent.
 */
#include "game/Game.h"

#include <SDL.h>

#include <filesystem>
#include <iostream>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/app/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/EngineContext.h"
#include "engine/core/FileReplace.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Fonts.h"
#include "game/Config.h"
#include "game/ads/HouseAds.h"
#include "game/bench/Timedemo.h"
#include "game/data/DataController.h"
#include "game/data/RecordDump.h"
#include "game/online/OnlineCheck.h"
#include "game/online/OnlineReport.h"
#include "game/online/RunSubmitter.h"
#include "game/run/AutoplayBot.h"
#include "game/run/GameController.h"
#include "game/run/RunReplay.h"
#include "game/scenes/Scenes.h"
#include "game/tutorial/TutorialReport.h"

namespace game {
namespace {

// The configured asset folder; else the installed one beside the executable
// (<prefix>/bin/lunadrift finds <prefix>/share/lunadrift/assets, wherever the
// prefix was moved to); else the build tree's; else the configured install
// prefix's.
std::string AssetFolder() {
  if (*config::kAssetDirOverride != '\0') return config::kAssetDirOverride;
  std::error_code ec;
  if (char* base = SDL_GetBasePath()) {
    // SDL's base path ends in a separator, so the first parent_path only strips that and the
    // second drops the folder: "/opt/x/bin/" becomes "/opt/x/bin", then "/opt/x".
    const std::filesystem::path installed =
        std::filesystem::path(base).parent_path().parent_path() / "share" / "lunadrift" / "assets";
    // SDL hands over ownership of the string. The path above has already copied it, so it can be
    // freed before the test below.
    SDL_free(base);
    // The error_code overload does not throw, so a folder that cannot be examined counts as not
    // found and the search moves on.
    if (std::filesystem::exists(installed / "sprites.json", ec)) return installed.string();
  }
  if (std::filesystem::exists(std::string(config::kBuildAssetDir) + "/sprites.json", ec)) return config::kBuildAssetDir;
  // The last candidate is returned without a test; if it is missing too, PrepareApp logs the
  // failed load.
  return config::kInstallAssetDir;
}

// The run's state for --report: the four flags, the score and treats of the
// run, and the stored high score.
void ReportRun(nlohmann::json& j) {
  GameController* gc = GameController::instance.get();
  // Without a controller the fields are left out rather than written as zeros, so a reader of the
  // report can tell "no run" from a score of 0.
  if (!gc) return;
  j["gameActive"] = gc->gameActive;
  j["gameOver"] = gc->gameOver;
  j["menuOpen"] = gc->menuOpen;
  j["adPanelShowing"] = gc->adPanelShowing;
  j["score"] = gc->score;
  j["collectiblesPickedUp"] = gc->collectiblesPickedUp;
  if (const DataController* data = gc->dataControllerScript) j["highScore"] = data->GetHighScore();
}

// Build order: the launch scene is index 0.
constexpr SceneEntry kScenes[] = {
    {scenes::kLaunch, scenes::BuildLaunch},
    {scenes::kMainMenu, scenes::BuildMainMenu},
    {scenes::kTutorialScene, scenes::BuildTutorialScene},
    {scenes::kMainScene, scenes::BuildMainScene},
};

}  // namespace

// The value callbacks keep a reference to `options`, and the switches keep pointers into it, so it
// must stay alive and in place until parsing is done.
void AddGameFlags(engine::CommandLine& cli, GameOptions& options) {
  cli.AddSwitch("--print-record", "print the decrypted player record as JSON and exit", &options.printRecord);
  cli.AddSwitch("--bench", "timedemo: startup, then 10 minutes of autoplay headless; prints one JSON line",
                &options.bench);
  cli.AddSwitch("--check-online",
                "ping the probe and the score server, send one pinned request to the version endpoint, "
                "print one JSON line; exit 0 when all answered, 3 otherwise",
                &options.checkOnline);
  cli.AddValue("--timeout", "S", "--check-online: seconds each step may take (default 5)",
               [&options](std::string_view v) {
                 // strtod needs a terminated string, which a string_view does not promise, hence
                 // the copy.
                 const std::string text(v);
                 char* end = nullptr;
                 const double s = std::strtod(text.c_str(), &end);
                 // The end test refuses trailing characters, so "5s" fails because parsing stops
                 // at the "s". Writing !(s > 0.0) instead of s <= 0.0 also refuses NaN, and the
                 // upper bound refuses infinity. Accepted values lie above 0 and up to 3600
                 // inclusive.
                 if (text.empty() || end != text.c_str() + text.size() || !(s > 0.0) || s > 3600.0) return false;
                 options.checkOnlineTimeout = s;
                 return true;
               });
  cli.AddString("--record-runs", "DIR", "write each finished run's replay into DIR (for lunadrift-verify)",
                &options.recordRunsDir);
  cli.AddSwitch("--autoplay", "let a bot play through the touch input (jumps, ducks, plays again)", &options.autoplay);
  cli.AddValue("--press", "NAME", "press the button NAME once it is shown (repeatable, in order with --type)",
               [&options](std::string_view v) {
                 if (v.empty()) return false;
                 options.press.push_back({std::string(v), false, {}});
                 return true;
               });
  cli.AddValue("--type", "NAME=TEXT", "set the text of the input NAME once it is shown (in order with --press)",
               [&options](std::string_view v) {
                 // Parsed into a local first, so a refused argument adds nothing. Presses and
                 // typed texts share one list, which is what keeps their command-line order.
                 PressButtons::Action action;
                 if (!PressButtons::ParseType(v, action)) return false;
                 options.press.push_back(std::move(action));
                 return true;
               });
}

engine::AppDescription Description() {
  engine::AppDescription d;
  d.title = "Lunadrift";
  d.organization = "Lunadrift";
  d.application = "Lunadrift";
  d.logPrefix = "lunadrift";
  // "<sprite=0>" and "<sprite="FishTreat" index=0>" are the fish-treat icon.
  d.inlineSprites = {{"", 0, "FishTreatIcon"}, {"FishTreat", 0, "FishTreatIcon"}};
  return d;
}

void RegisterScenes(engine::SceneManager& scenes, std::span<const SceneEntry> extra) {
  for (const SceneEntry& e : kScenes) scenes.Register(e.name, e.build);
  for (const SceneEntry& e : extra) scenes.Register(e.name, e.build);
}

// Repeats the loops of RegisterScenes, so a name's position here is its registration position;
// change the order in both together.
std::vector<std::string> SceneNames(std::span<const SceneEntry> extra) {
  std::vector<std::string> names;
  for (const SceneEntry& e : kScenes) names.emplace_back(e.name);
  for (const SceneEntry& e : extra) names.emplace_back(e.name);
  return names;
}

void PrepareApp(engine::App& app) {
  // A failed load is only logged, and the fonts are still named and startup continues.
  if (!app.LoadAssets(AssetFolder())) engine::LogWarning("assets could not be loaded from " + AssetFolder());
  app.context().Shared<engine::Fonts>().SetPaths(config::kFontRegular, config::kFontBold);
}

// The listener holds `app` by reference, so the app must outlive every call the recorder makes to
// it.
std::shared_ptr<RunRecorder> RecordRuns(engine::App& app, std::string recordRunsDir) {
  auto recorder = std::make_shared<RunRecorder>(app);
  app.context().Shared<RunSubmitter>().ExpectReplays();
  recorder->SetListener([&app, dir = std::move(recordRunsDir), n = 0](const protocol::Replay& replay,
                                                                       const RunOutcome&) mutable {
    // A replay that cannot be built ends the listener here: no file is written, the file counter
    // does not advance and the submitter is not told of the run.
    engine::Result<std::string> file = protocol::WriteReplay(replay);
    if (!file) {
      engine::LogWarning("a run's replay could not be made: " + file.error());
      return;
    }
    if (!dir.empty()) {
      // The counter starts at 1 for each recorder, so the second replay, with seed 77, becomes
      // run-2-77.ldr. A failed write still uses up its number, and the run is submitted all the
      // same.
      const std::string path = dir + "/run-" + std::to_string(++n) + "-" + std::to_string(replay.seed) + ".ldr";
      std::string why;
      if (!engine::ReplaceFile(path, file.value(), &why)) engine::LogWarning("a run's replay was not written: " + why);
    }
    // The run ends in this frame: its controller and record are still there.
    const GameController* gc = GameController::instance.get();
    engine::EngineContext& ctx = app.context();
    // The replay bytes are moved out here, so this has to come after the file has been written.
    // The record pointer passed along is null when no controller exists.
    ctx.Shared<RunSubmitter>().RunFinished(ctx, ctx.random.runCount(), std::move(file.value()),
                                           gc ? gc->dataControllerScript : nullptr);
  });
  return recorder;
}

void Setup(engine::App& app, const GameOptions& options) {
  PrepareApp(app);
  // The extra scenes go in after the game's own, so they cannot shift the launch scene from index
  // 0.
  RegisterScenes(app.scenes(), options.extraScenes);
  ConfigureHouseAds(app.ads());
  app.AddReporter(ReportRun);
  app.AddReporter([&app](nlohmann::json& report) { ReportAds(app, report); });
  app.AddReporter(ReportTutorial);
  app.AddReporter([&app](nlohmann::json& report) { ReportOnline(app, report); });
  if (!options.press.empty()) {
    auto presser = std::make_shared<PressButtons>(app, options.press);
    // The hook's captured shared_ptr is what keeps the presser alive once Setup returns; the bot
    // below is held the same way.
    app.AddFrameHook([presser] { presser->Frame(); });
  }
  std::shared_ptr<RunRecorder> recorder = RecordRuns(app, options.recordRunsDir);
  app.AddFrameHook([recorder] {});  // lives as long as the app
  if (options.autoplay) {
    auto bot = std::make_shared<AutoplayBot>(app);
    app.AddFrameHook([bot] { bot->Frame(); });
  }
}

// When several of these flags are given, only the first in this order runs: the record dump, then
// the benchmark, then the online check. An empty result tells the caller to go on and start the
// game.
std::optional<int> RunSupportCommand(const engine::AppOptions& appOptions, const GameOptions& options) {
  if (options.printRecord) return RecordDump::Run(appOptions, std::cout);
  if (options.bench) return Timedemo::Run(appOptions, std::cout);
  if (options.checkOnline) return RunOnlineCheck(BuildOnlineCheckSettings(options.checkOnlineTimeout), std::cout);
  return std::nullopt;
}

}  // namespace game
