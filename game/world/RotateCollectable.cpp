/*
 * Turns the frame time into a phase from 0 to 1 and blends the angle between from and to, storing
 * nothing between frames.
 */
#include "game/world/RotateCollectable.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "game/run/GameController.h"

namespace game {

float WobblePhase(double t, float speed) {
  const double p = std::fmod(t * static_cast<double>(speed) * 2.0, 2.0);
  // At speed 0.9, t = 1 gives p = 1.8, folded back to 0.2: -6 degrees by default.
  return static_cast<float>(p > 1.0 ? 2.0 - p : p);
}

void RotateCollectable::Update() {
  GameController* gc = GameController::instance.get();
  if (!gc || gc->gameOver || !gc->gameActive) return;
  const float p = WobblePhase(GetTime().time(), speed);
  Object().GetTransform().SetLocalEulerAngles(from + (to - from) * p);
}

}  // namespace game
