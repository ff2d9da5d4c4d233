// JumpTutorialPhaseTrigger: an instruction point of the tutorial's course, a
// trigger area that stops the course when the cat reaches it. Met in phase 4
// or lower it moves the script on by one phase and swaps the instruction on
// screen (prevText out, jumpTutorialTextObj in); met later (the duck lessons)
// it shows howToDuckTextObj and ends a retry's wait. It fires once until
// re-armed with ResetTriggerUsed, which the tutorial cat does after a failed
// duck for the trigger on its hanging flower pot.
//
// The component sits on the object whose body carries the trigger area (the
// area may be on a child collider of that body).
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CatMoveTutorial;

class JumpTutorialPhaseTrigger : public engine::Component {
 public:
  engine::SceneObject* jumpTutorialTextObj = nullptr;
  engine::SceneObject* catObj = nullptr;
  engine::SceneObject* prevText = nullptr;
  engine::SceneObject* howToDuckTextObj = nullptr;
  CatMoveTutorial* catMoveScript = nullptr;
  bool triggerUsed = false;

  void Awake() override;
  void OnTriggerEnter(engine::Collider2D& other) override;

  void ResetTriggerUsed() { triggerUsed = false; }
};

}  // namespace game
