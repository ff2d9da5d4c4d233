/*
 * Swaps the instruction texts and closes the guided phases.
 */
#include "game/tutorial/LastPhaseTrigger.h"

#include "game/tutorial/GameControllerTutorial.h"

namespace game {

void LastPhaseTrigger::Reached(GameControllerTutorial& tutorial) {
  Show(collectiblesInfoText, true);
  // Has to read the phase before TutorialPhaseEnd overwrites it.
  Show(tutorial.tutorialPhase == 5 ? duckTutorialTextObj : duckTutorialTextObj2, false);
  tutorial.TutorialPhaseEnd();
}

}  // namespace game
