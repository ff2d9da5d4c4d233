// Scene builders: one function a scene, filling a fresh scene with its
// objects, components, wiring and templates.
#pragma once

#include "game/SceneNames.h"

namespace engine {
class Scene;
}

namespace game::scenes {

void BuildLaunch(engine::Scene& scene);
void BuildMainMenu(engine::Scene& scene);
void BuildTutorialScene(engine::Scene& scene);
void BuildMainScene(engine::Scene& scene);
// Adds the advertising and the run continuation to a built "MainScene" (MainSceneAds.cpp).
void BuildMainSceneAds(engine::Scene& scene);

}  // namespace game::scenes
