// AnimatorController: the data of a sprite animation state machine. Clips are
// lists of sprite names played at a rate; states play a clip; transitions move
// between states when a named trigger is set (from one state or from any
// state), or when a state's non-looping clip has finished (exit transitions).
//
// Plain data, built once and shared read-only between the animators that use
// it (std::shared_ptr<const AnimatorController>). Names are resolved when an
// Animator takes the controller; Validate() reports what would not resolve.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AnimationClip {
  std::string name;
  std::vector<std::string> frames;  // sprite names, in playing order
  float framesPerSecond = 12.0f;    // 0 or less shows the first frame only
  bool loop = true;                 // false: holds the last frame when done

  // Seconds one pass through the frames takes (0 when it cannot advance).
  float Duration() const {
    return framesPerSecond > 0.0f ? static_cast<float>(frames.size()) / framesPerSecond : 0.0f;
  }
};

struct AnimatorState {
  std::string name;
  std::string clip;  // name of an AnimationClip
};

struct AnimatorTransition {
  std::string from;     // state name; empty: from any state
  std::string to;       // state name
  std::string trigger;  // empty: an exit transition, taken when `from`'s non-looping clip has finished
  // For transitions from any state: whether one may fire while `to` is
  // already the current state (it then restarts that state). When false the
  // trigger stays set until some transition takes it.
  bool canTransitionToSelf = true;
};

struct AnimatorController {
  std::vector<AnimationClip> clips;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // empty: the first state

  // Builders, for readable scene code.
  AnimatorController& AddClip(std::string name, std::vector<std::string> frames, float framesPerSecond,
                              bool loop = true);
  // A state playing the clip of the same name when `clip` is empty.
  AnimatorController& AddState(std::string name, std::string clip = {});
  AnimatorController& AddTransition(std::string from, std::string trigger, std::string to);
  AnimatorController& AddAnyStateTransition(std::string trigger, std::string to, bool canTransitionToSelf = true);
  AnimatorController& AddExitTransition(std::string from, std::string to);

  // Index of the named state or clip, -1 when absent.
  int FindState(std::string_view name) const;
  int FindClip(std::string_view name) const;
  // The default state's index (-1 without states).
  int DefaultStateIndex() const;

  // Empty when every name resolves; else one line describing each problem.
  [[nodiscard]] std::string Validate() const;
};

}  // namespace engine
