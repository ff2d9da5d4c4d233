// JumpTutorialPhaseTrigger: an instruction point of the tutorial's course
// (see TutorialStopTrigger). Met in phase 4 or lower it moves the script on
// by one phase and swaps the instruction on screen (prevText out,
// jumpTutorialTextObj in); met later (the duck lessons) it shows
// howToDuckTextObj and ends a retry's wait. The tutorial cat re-arms it with
// ResetTriggerUsed after a failed duck for the trigger on its hanging flower
// pot.
#pragma once

#include "game/tutorial/TutorialStopTrigger.h"

namespace game {

class JumpTutorialPhaseTrigger : public TutorialStopTrigger {
 public:
  engine::SceneObject* jumpTutorialTextObj = nullptr;
  engine::SceneObject* prevText = nullptr;
  engine::SceneObject* howToDuckTextObj = nullptr;

  void ResetTriggerUsed() { triggerUsed = false; }

 protected:
  void Reached(GameControllerTutorial& tutorial) override;
};

}  // namespace game
