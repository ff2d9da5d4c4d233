// The names the game's scenes are registered and loaded by. Kept apart from
// the scene builders so that components which load a scene (the launch
// choice, the tutorial's exit) need not see how scenes are built.
#pragma once

namespace game::scenes {

inline constexpr const char* kLaunch = "Launch";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kTutorialScene = "TutorialScene";
inline constexpr const char* kMainScene = "MainScene";

}  // namespace game::scenes
