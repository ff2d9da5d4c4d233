#include "game/Game.h"

#include "engine/core/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/SceneManager.h"
#include "game/scenes/Scenes.h"

namespace game {

void AddGameFlags(engine::CommandLine& /*cli*/, GameOptions& /*options*/) {}

void RegisterScenes(engine::SceneManager& scenes) {
  scenes.Register(scenes::kLaunch, scenes::BuildLaunch);
}

void Setup(engine::App& app, const GameOptions& /*options*/) { RegisterScenes(app.scenes()); }

}  // namespace game
