// TutorialAutoplay: plays "TutorialScene" the way a player would, through the
// same touches: it presses the instruction cards' buttons, taps when the jump
// lesson waits, swipes down when the duck lesson waits, and finally presses
// the button into the first real run. The first duck is failed on purpose
// (the finger lifts at once, so the cat stands up under the pot), then the
// retry is taken and the finger is held until the pot is behind the cat.
//
// Call Step once a frame, after the frame has run (an App frame hook): the
// touches it gives reach the next frame's input snapshot. It does nothing
// while no tutorial scene is loaded.
#pragma once

#include "engine/core/Math.h"

namespace engine {
class Input;
class Scene;
}  // namespace engine

namespace game {

class TutorialAutoplay {
 public:
  // A scripted finger id of its own (0..999 are the scripted ids).
  static constexpr int kFingerId = 917;

  void Step(engine::Scene& scene, engine::Input& input);

  // The deliberate failed duck has happened (the retry is under way or done).
  bool failedOnce() const { return failedOnce_; }
  // Buttons pressed and gestures given so far.
  int actions() const { return actions_; }

 private:
  enum class Mode { kIdle, kTap, kSwipeAndLift, kSwipeAndHold };

  void Press(engine::Input& input, Mode mode, engine::Vec2 at);
  bool PressStepButton(engine::Scene& scene, engine::Input& input);
  // A point with no interface element at it or a swipe's length below it.
  engine::Vec2 FreePoint(engine::Scene& scene) const;

  Mode mode_ = Mode::kIdle;
  int framesDown_ = 0;   // frames since the finger went down
  int cooldown_ = 0;     // frames to wait after a release before acting again
  engine::Vec2 downAt_;  // where the finger went down
  bool failedOnce_ = false;
  int actions_ = 0;
};

}  // namespace game
