// Animator: plays an AnimatorController on the SpriteRenderer of its object.
//
// Triggers are set by name and stay set until a transition takes them (or
// ResetTrigger clears them), so a trigger set in a state that has no
// transition for it fires as soon as the machine reaches one that has.
//
// The animator advances once a frame in the frame's animate phase (after
// Update and the tasks due, before LateUpdate) through AnimatorSystem, with
// the scaled frame time: at time scale 0 nothing advances and no transition
// fires. Per frame: at most one transition, taken by the first set trigger
// found (transitions from any state first, then those of the current state, in
// controller order); a new state shows its first frame in that same frame.
// Otherwise time advances, and a finished non-looping clip takes its state's
// exit transition. The chosen frame's sprite is then given to the
// SpriteRenderer, so LateUpdate sees what will be drawn.
//
// A disabled Animator (SetEnabled(false)) or one on a hidden object holds its
// current frame and state; triggers set meanwhile wait.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/AnimatorController.h"

namespace engine {

class SpriteRenderer;
struct Sprite;

class Animator : public Component {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);

  // Takes a controller and enters its default state (shown at the next
  // animate phase). Names that do not resolve are logged once here and their
  // states or transitions are left out. Any time; clears all triggers.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  // Sets a trigger; it stays set until a transition takes it. A name that no
  // transition uses is logged once and ignored.
  void SetTrigger(std::string_view trigger);
  void ResetTrigger(std::string_view trigger);
  bool IsTriggerSet(std::string_view trigger) const;

  // Enters a state at once, from its first frame (shown at the next animate
  // phase). Returns false, with a log line, for an unknown state.
  bool Play(std::string_view state);

  // "" without a controller.
  const std::string& currentStateName() const;
  // The sprite name of the frame on display, "" before the first animate
  // phase or when the state's clip has no frames.
  const std::string& displayedSpriteName() const;
  // The sprite on display, nullptr when none or when the name is not a
  // loaded sprite (logged once per name by Assets).
  const Sprite* displayedSprite() const { return displayedSprite_; }
  // Seconds of game time spent in the current state (within the current loop
  // for looping clips).
  float stateTime() const { return time_; }
  // Index of the frame on display within the current clip, -1 when none.
  int frameIndex() const { return frame_; }
  // True once a non-looping clip has shown its last frame for its full time.
  bool clipFinished() const;

  // Advances by `dt` seconds of game time. Called by AnimatorSystem; tests may
  // call it directly.
  void Advance(float dt);

  void Awake() override;

 private:
  struct Transition {
    int from = -1;  // -1: any state
    int to = -1;
    int trigger = -1;  // -1: exit transition
    bool canTransitionToSelf = true;
  };

  int TriggerIndex(std::string_view trigger) const;
  void EnterState(int state);
  const AnimationClip* CurrentClip() const;
  void ShowFrame();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<int> stateClip_;  // clip index per state, -1 when unresolved
  std::vector<Transition> transitions_;
  std::vector<std::string> triggerNames_;
  std::vector<char> triggers_;  // set flags, by trigger index
  std::vector<std::string> loggedUnknownTriggers_;

  SpriteRenderer* renderer_ = nullptr;
  int state_ = -1;
  float time_ = 0.0f;
  int frame_ = -1;
  const std::string* displayedName_ = nullptr;
  const Sprite* displayedSprite_ = nullptr;
};

}  // namespace engine
