/*
 * Builds, searches and checks the data of an animation state machine. The builders append without
 * checking names and return the controller for chaining, so a transition may name a state that is
 * added later. Lookups are linear and return positions in the vectors, which an Animator keeps, so
 * the order must not change once one has taken the controller.
 */
#include "engine/render/AnimatorController.h"

#include <utility>

namespace engine {

AnimatorController& AnimatorController::AddClip(std::string name, std::vector<std::string> frames,
                                                float framesPerSecond, bool loop) {
  clips.push_back({std::move(name), std::move(frames), framesPerSecond, loop});
  return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, std::string clip) {
  // Must come before the push, which moves the name away.
  if (clip.empty()) clip = name;
  states.push_back({std::move(name), std::move(clip)});
  return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string from, std::string trigger, std::string to) {
  // The struct holds the target before the trigger, the reverse of the parameters; all are
  // strings, so a swap would still compile.
  transitions.push_back({std::move(from), std::move(to), std::move(trigger), true});
  return *this;
}

AnimatorController& AnimatorController::AddAnyStateTransition(std::string trigger, std::string to,
                                                              bool canTransitionToSelf) {
  transitions.push_back({{}, std::move(to), std::move(trigger), canTransitionToSelf});
  return *this;
}

AnimatorController& AnimatorController::AddExitTransition(std::string from, std::string to) {
  transitions.push_back({std::move(from), std::move(to), {}, true});
  return *this;
}

// With duplicate names the first one added wins.
int AnimatorController::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindClip(std::string_view name) const {
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// A default name that matches no state gives -1 rather than falling back to the first state.
int AnimatorController::DefaultStateIndex() const {
  if (states.empty()) return -1;
  if (defaultState.empty()) return 0;
  return FindState(defaultState);
}

// Uses the same lookups as Animator::SetController, which logs the text and carries on. One
// transition can add several lines.
std::string AnimatorController::Validate() const {
  std::string problems;
  auto add = [&problems](const std::string& line) {
    if (!problems.empty()) problems += '\n';
    problems += line;
  };
  if (states.empty()) add("no states");
  if (!defaultState.empty() && FindState(defaultState) < 0) add("default state '" + defaultState + "' does not exist");
  for (const AnimatorState& s : states) {
    if (FindClip(s.clip) < 0) add("state '" + s.name + "' plays unknown clip '" + s.clip + "'");
  }
  for (const AnimatorTransition& t : transitions) {
    if (!t.from.empty() && FindState(t.from) < 0) add("transition from unknown state '" + t.from + "'");
    if (FindState(t.to) < 0) add("transition to unknown state '" + t.to + "'");
    if (t.trigger.empty() && t.from.empty()) add("exit transition to '" + t.to + "' needs a source state");
  }
  return problems;
}

}  // namespace engine
