/*
 * Registers one controller as the shared instance and releases it on destruction.
 */
#include "game/tutorial/GameControllerTutorial.h"

#include "engine/core/SceneObject.h"

namespace game {

engine::Ref<GameControllerTutorial> GameControllerTutorial::instance;

void GameControllerTutorial::Awake() {
  if (!instance) {
    instance = this;
  } else if (instance.get() != this) {
    Object().Destroy();
  }
}

void GameControllerTutorial::OnDestroy() {
  // A duplicate being destroyed must leave the live controller registered.
  if (instance.get() == this) instance = nullptr;
}

}  // namespace game
