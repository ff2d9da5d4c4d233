/*
 * Awake caches the score reader and Start turns its number into one scene request, so the lookup
 * has to come first.
 */
#include "game/data/LoadSceneByPlayerPrefs.h"

#include <cassert>

#include "engine/core/EngineContext.h"
#include "engine/core/SceneManager.h"
#include "game/SceneNames.h"
#include "game/data/DataControllerHighScoreOnly.h"

namespace game {

void LoadSceneByPlayerPrefs::Awake() {
  dataControllerHS = Get<DataControllerHighScoreOnly>();
  assert(dataControllerHS && "the launch object carries a DataControllerHighScoreOnly");
}

void LoadSceneByPlayerPrefs::Start() { LoadFirstScene(); }

void LoadSceneByPlayerPrefs::LoadFirstScene() {
  // Without the reader this counts as a first start.
  const double highScore = dataControllerHS ? dataControllerHS->GetHighScore() : 0.0;
  // The test is against exactly 0, so a score of 0.5 already opens the menu. With no scene manager
  // nothing is requested, yet the time scale is still set.
  if (engine::SceneManager* scenes = Engine().scenes) {
    (void)scenes->LoadScene(highScore != 0 ? scenes::kMainMenu : scenes::kTutorialScene);
  }
  Engine().time.SetTimeScale(1.0f);
}

}  // namespace game
