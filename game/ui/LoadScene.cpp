/*
 * Requests the scene by its index, then resets the time scale to 1.
 */
#include "game/ui/LoadScene.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneManager.h"

namespace game {

void LoadScene::LoadByIndex(int sceneIndex) {
  Engine().scenes->LoadScene(sceneIndex);
  Engine().time.SetTimeScale(1.0f);
}

}  // namespace game
