/*
 * Sets the body's velocity afresh each frame from the shared run state, so a pause or a speed
 * change takes effect at the next Update.
 */
#include "game/world/ObjectScroll.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody2D.h"
#include "game/run/GameController.h"

namespace game {

void ObjectScroll::Start() { objectRB = Get<engine::RigidBody2D>(); }

void ObjectScroll::Update() {
  if (!objectRB) return;
  GameController* gc = GameController::instance.get();
  if (!gc || gc->gameOver || !gc->gameActive) {
    objectRB->SetVelocity({0.0f, 0.0f});
    return;
  }
  // The speeds are used as signed x velocities, so moving left takes a negative value.
  const float speed = Object().tag() == "Cloud" ? gc->cloudScrollingSpeed : gc->scrollingSpeed;
  objectRB->SetVelocity({speed, 0.0f});
}

}  // namespace game
