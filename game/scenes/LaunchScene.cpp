#include "engine/core/Scene.h"
#include "game/data/DataControllerHighScoreOnly.h"
#include "game/data/LoadSceneByPlayerPrefs.h"
#include "game/scenes/Scenes.h"

namespace game::scenes {

// One object: the high-score reader first, so it is there when the scene
// chooser looks it up on creation.
void BuildLaunch(engine::Scene& scene) {
  engine::SceneObject& launch = scene.CreateObject("Launch");
  launch.Add<DataControllerHighScoreOnly>();
  launch.Add<LoadSceneByPlayerPrefs>();
}

}  // namespace game::scenes
