#include "game/run/ScoringObject.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/run/GameController.h"

namespace game {

void ScoringObject::Update() { timeSinceScored += GetTime().deltaTime(); }

void ScoringObject::OnTriggerEnter(engine::Collider2D& other) {
  if (other.Object().tag() != "Player" || timeSinceScored < 3.0f) return;
  GameController* gc = GameController::instance.get();
  // A pass outside play neither scores nor starts the cool-down.
  if (!gc || !gc->InPlay()) return;
  gc->AddToScore(obstacleScore);
  timeSinceScored = 0.0f;
}

}  // namespace game
