// LastPhaseTrigger: the end area of the tutorial's course (see
// TutorialStopTrigger). When the cat reaches it the duck instruction of the
// phase goes (the first one in phase 5, the retry's otherwise), the closing
// text about treats shows, and the script moves to phase 7.
#pragma once

#include "game/tutorial/TutorialStopTrigger.h"

namespace game {

class LastPhaseTrigger : public TutorialStopTrigger {
 public:
  engine::SceneObject* duckTutorialTextObj = nullptr;   // the duck instruction of phase 5
  engine::SceneObject* duckTutorialTextObj2 = nullptr;  // the duck instruction of the retry (phase 6)
  engine::SceneObject* collectiblesInfoText = nullptr;

 protected:
  void Reached(GameControllerTutorial& tutorial) override;
};

}  // namespace game
