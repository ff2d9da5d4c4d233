#include "game/Game.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <iostream>
#include <string>

#include "engine/core/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Fonts.h"
#include "game/Config.h"
#include "game/ads/HouseAds.h"
#include "game/data/RecordDump.h"
#include "game/scenes/Scenes.h"

namespace game {
namespace {

// The configured asset folder, else the build tree's, else the installed one.
std::string AssetFolder() {
  if (*config::kAssetDirOverride != '\0') return config::kAssetDirOverride;
  std::error_code ec;
  if (std::filesystem::exists(std::string(config::kBuildAssetDir) + "/sprites.json", ec)) return config::kBuildAssetDir;
  return config::kInstallAssetDir;
}

}  // namespace

void AddGameFlags(engine::CommandLine& cli, GameOptions& options) {
  cli.AddSwitch("--print-record", "print the decrypted player record as JSON and exit", &options.printRecord);
}

void RegisterScenes(engine::SceneManager& scenes) {
  scenes.Register(scenes::kLaunch, scenes::BuildLaunch);
  scenes.Register(scenes::kMainMenu, scenes::BuildMainMenu);
  scenes.Register(scenes::kTutorialScene, scenes::BuildTutorialScene);
  scenes.Register(scenes::kMainScene, scenes::BuildMainScene);
}

void Setup(engine::App& app, const GameOptions& /*options*/) {
  if (!app.LoadAssets(AssetFolder())) engine::LogWarning("assets could not be loaded from " + AssetFolder());
  engine::Fonts::SetPaths(config::kFontRegular, config::kFontBold);
  RegisterScenes(app.scenes());
  ConfigureHouseAds(app.ads());
  app.AddReporter([&app](nlohmann::json& report) { ReportAds(app, report); });
}

std::optional<int> RunSupportCommand(const engine::AppOptions& appOptions, const GameOptions& options) {
  if (options.printRecord) return RecordDump::Run(appOptions, std::cout);
  return std::nullopt;
}

}  // namespace game
