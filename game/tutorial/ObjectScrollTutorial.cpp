/*
 * Copies the shared run state into the body's velocity each frame, so a pause or restart takes
 * effect at the object's next Update.
 */
#include "game/tutorial/ObjectScrollTutorial.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody2D.h"
#include "game/tutorial/GameControllerTutorial.h"

namespace game {

void ObjectScrollTutorial::Start() { objectRB = Get<engine::RigidBody2D>(); }

void ObjectScrollTutorial::Update() {
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  // Without a body there is nothing to move.
  if (!objectRB || !gt) return;
  if (!gt->tutorialActive) {
    objectRB->SetVelocity({0.0f, 0.0f});
  } else if (gt->tutorialPhase >= 1) {
    objectRB->SetVelocity({gt->scrollingSpeed, 0.0f});
  }
}

}  // namespace game
