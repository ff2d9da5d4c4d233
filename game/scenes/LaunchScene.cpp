#include "engine/core/Scene.h"
#include "game/scenes/Scenes.h"

namespace game::scenes {

void BuildLaunch(engine::Scene& scene) { scene.CreateObject("Launch"); }

}  // namespace game::scenes
