// Scene builders: one function a scene, filling a fresh scene with its
// objects, components, wiring and templates.
#pragma once

namespace engine {
class Scene;
}

namespace game::scenes {

inline constexpr const char* kLaunch = "Launch";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kTutorialScene = "TutorialScene";
inline constexpr const char* kMainScene = "MainScene";

void BuildLaunch(engine::Scene& scene);
void BuildMainMenu(engine::Scene& scene);
void BuildTutorialScene(engine::Scene& scene);
void BuildMainScene(engine::Scene& scene);
// Adds the advertising and the run continuation to a built "MainScene" (MainSceneAds.cpp).
void BuildMainSceneAds(engine::Scene& scene);

}  // namespace game::scenes
