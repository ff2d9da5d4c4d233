// GameControllerTutorial: the state of "TutorialScene", the guided first run:
// the step of the script (tutorialPhase), whether the course is running or
// paused at an instruction (tutorialActive), and whether a failed duck is
// being retried (tutorialReset). The course objects, the triggers on it, the
// tutorial cat and the scene's instruction buttons read and write the state
// of the live controller (`instance`).
//
// Phases, as the components act on them:
//   0       the course does not move, even when running
//   1, 2    the course moves while running; the cat takes no gesture
//   3, 4    while paused, a tap jumps and restarts the course; in 4 a landing
//           fires "RunLand"
//   5       while paused and not retrying, a downward swipe ducks and restarts
//           the course; lifting the finger while running stands the cat up
//   6       as 5: the retry after a failed duck
//   7       the guided run is over (the cat has reached the end area)
//   8, 9    the treats still wobble
//   >= 10   the treats stand still
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class GameControllerTutorial : public engine::Component {
 public:
  // The live tutorial controller of the loaded scene (null between scenes).
  static engine::Ref<GameControllerTutorial> instance;

  float scrollingSpeed = -5.0f;  // world units per second; negative is leftwards
  bool tutorialActive = false;
  int tutorialPhase = 0;
  bool tutorialReset = false;

  // Registers as `instance` when none is live; a second controller destroys
  // its own scene object and does nothing else.
  void Awake() override;
  void OnDestroy() override;

  bool GetTutorialActive() const { return tutorialActive; }
  void SetTutorialActive(bool val) { tutorialActive = val; }
  float GetScrollingSpeed() const { return scrollingSpeed; }
  int GetTutorialPhase() const { return tutorialPhase; }
  void TutorialPhaseIncrease() { tutorialPhase += 1; }
  // The retry after a failed duck.
  void TutorialPhaseRepeat() { tutorialPhase = 6; }
  // The cat has reached the end area.
  void TutorialPhaseEnd() { tutorialPhase = 7; }
  bool GetTutorialReset() const { return tutorialReset; }
  void SetTutorialReset(bool val) { tutorialReset = val; }
};

}  // namespace game
