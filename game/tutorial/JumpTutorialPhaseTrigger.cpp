/*
 * Picks the jump or the duck instruction by the current phase.
 */
#include "game/tutorial/JumpTutorialPhaseTrigger.h"

#include "game/tutorial/GameControllerTutorial.h"

namespace game {

void JumpTutorialPhaseTrigger::Reached(GameControllerTutorial& tutorial) {
  if (tutorial.tutorialPhase > 4) {
    Show(howToDuckTextObj, true);
    tutorial.tutorialReset = false;
  } else {
    // Phase 4 becomes 5 here, after which this branch is no longer taken.
    tutorial.TutorialPhaseIncrease();
    Show(jumpTutorialTextObj, true);
    Show(prevText, false);
  }
}

}  // namespace game
