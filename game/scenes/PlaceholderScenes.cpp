// Stand-ins for the menu and tutorial scenes until their content lands, so the
// launch scene's choice can be loaded by name.
#include "engine/core/Scene.h"
#include "game/scenes/Scenes.h"

namespace game::scenes {

void BuildMainMenu(engine::Scene& scene) { scene.CreateObject(kMainMenu); }

void BuildTutorialScene(engine::Scene& scene) { scene.CreateObject(kTutorialScene); }

}  // namespace game::scenes
