// TutorialStopTrigger: what the tutorial's instruction points share
// (JumpTutorialPhaseTrigger, LastPhaseTrigger): a trigger area on the course
// that, when the cat reaches it, stops the course (the tutorial goes
// inactive and the cat's animation pauses) and lets the point show its
// instruction. It fires once, until triggerUsed is cleared.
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
class GameControllerTutorial;

class TutorialStopTrigger : public engine::Component {
 public:
  engine::SceneObject* catObj = nullptr;
  CatMoveTutorial* catMoveScript = nullptr;
  bool triggerUsed = false;

  void Awake() override;
  void OnTriggerEnter(engine::Collider2D& other) override;

 protected:
  // The course has just stopped at this point: show what it teaches.
  virtual void Reached(GameControllerTutorial& tutorial) = 0;
  static void Show(engine::SceneObject* o, bool shown);
};

}  // namespace game
