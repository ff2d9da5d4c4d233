#include "game/Game.h"

#include <filesystem>
#include <string>

#include "engine/core/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/Config.h"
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

void AddGameFlags(engine::CommandLine& /*cli*/, GameOptions& /*options*/) {}

void RegisterScenes(engine::SceneManager& scenes) {
  scenes.Register(scenes::kLaunch, scenes::BuildLaunch);
}

void Setup(engine::App& app, const GameOptions& /*options*/) {
  if (!app.LoadAssets(AssetFolder())) engine::LogWarning("assets could not be loaded from " + AssetFolder());
  RegisterScenes(app.scenes());
}

}  // namespace game
