#include "game/Game.h"

#include "engine/core/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/SceneManager.h"
#include "game/data/RecordDump.h"
#include "game/scenes/Scenes.h"

#include <iostream>

namespace game {

void AddGameFlags(engine::CommandLine& cli, GameOptions& options) {
  cli.AddSwitch("--print-record", "print the decrypted player record as JSON and exit", &options.printRecord);
}

void RegisterScenes(engine::SceneManager& scenes) {
  scenes.Register(scenes::kLaunch, scenes::BuildLaunch);
  scenes.Register(scenes::kMainMenu, scenes::BuildMainMenu);
  scenes.Register(scenes::kTutorialScene, scenes::BuildTutorialScene);
}

void Setup(engine::App& app, const GameOptions& /*options*/) { RegisterScenes(app.scenes()); }

std::optional<int> RunSupportCommand(const engine::AppOptions& appOptions, const GameOptions& options) {
  if (options.printRecord) return RecordDump::Run(appOptions, std::cout);
  return std::nullopt;
}

}  // namespace game
