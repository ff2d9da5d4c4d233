/*
 * Derives the angle from the clock each frame until phase 10.
 */
#include "game/tutorial/RotateCollectibleTutorial.h"

#include "engine/core/SceneObject.h"
#include "game/tutorial/GameControllerTutorial.h"
#include "game/world/RotateCollectable.h"

namespace game {

void RotateCollectibleTutorial::Update() {
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  if (!gt || gt->tutorialPhase > 9) return;
  const float p = WobblePhase(GetTime().time(), speed);
  // With the default ends, p = 0 gives -10 degrees, 0.5 gives 0 and 1 gives 10.
  Object().GetTransform().SetLocalEulerAngles(from + (to - from) * p);
}

}  // namespace game
