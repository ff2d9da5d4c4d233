/*
 * Runs a sprite animation state machine for one object. SetController resolves the controller's
 * names into indices once, so picking a transition each frame compares integers. Advance takes a
 * transition or adds time, then ShowFrame turns state and time into a frame and gives its sprite
 * to the renderer. States are entered through EnterState, which forgets the frame index so that
 * frame 0 of a new state is not mistaken for frame 0 of the old one.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/AnimatorSystem.h"
#include "engine/render/Assets.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

namespace {
const std::string kEmpty;
}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> controller) { SetController(std::move(controller)); }

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  stateClip_.clear();
  transitions_.clear();
  triggerNames_.clear();
  triggers_.clear();
  state_ = -1;
  time_ = 0.0f;
  frame_ = -1;
  // Points into the old controller's frame names, which the assignment above may have just freed.
  displayedName_ = nullptr;
  displayedSprite_ = nullptr;
  if (!controller_) return;

  const AnimatorController& c = *controller_;
  if (std::string problems = c.Validate(); !problems.empty()) {
    LogWarning("animator: controller problems (left out):\n" + problems);
  }
  stateClip_.reserve(c.states.size());
  // One entry per state, unresolved clips included, so a state index is valid here as well as in
  // the controller.
  for (const AnimatorState& s : c.states) stateClip_.push_back(c.FindClip(s.clip));
  for (const AnimatorTransition& t : c.transitions) {
    Transition r;
    r.from = t.from.empty() ? -1 : c.FindState(t.from);
    r.to = c.FindState(t.to);
    r.canTransitionToSelf = t.canTransitionToSelf;
    // An unknown source name also gives -1, the mark for any state, so the original text is
    // checked; otherwise such a transition could fire from everywhere.
    if (r.to < 0 || (!t.from.empty() && r.from < 0)) continue;
    if (t.trigger.empty()) {
      if (r.from < 0) continue;  // an exit needs a source state
    } else {
      // Transitions with the same trigger name share one flag, so taking one of them clears it for
      // the others.
      r.trigger = TriggerIndex(t.trigger);
      if (r.trigger < 0) {
        r.trigger = static_cast<int>(triggerNames_.size());
        triggerNames_.push_back(t.trigger);
      }
    }
    transitions_.push_back(r);
  }
  triggers_.assign(triggerNames_.size(), 0);
  // May be -1, which leaves the animator idle: Advance then returns before it touches the
  // renderer.
  EnterState(c.DefaultStateIndex());
}

int Animator::TriggerIndex(std::string_view trigger) const {
  for (std::size_t i = 0; i < triggerNames_.size(); ++i) {
    if (triggerNames_[i] == trigger) return static_cast<int>(i);
  }
  return -1;
}

void Animator::SetTrigger(std::string_view trigger) {
  const int i = TriggerIndex(trigger);
  if (i >= 0) {
    triggers_[static_cast<std::size_t>(i)] = 1;
    return;
  }
  // Keeps a trigger set every frame from flooding the log; the list outlives a change of
  // controller.
  if (std::find(loggedUnknownTriggers_.begin(), loggedUnknownTriggers_.end(), trigger) ==
      loggedUnknownTriggers_.end()) {
    loggedUnknownTriggers_.emplace_back(trigger);
    LogWarning("animator: no transition uses the trigger '" + std::string(trigger) + "'" +
               (controller_ ? "" : " (the animator has no controller)"));
  }
}

void Animator::ResetTrigger(std::string_view trigger) {
  const int i = TriggerIndex(trigger);
  if (i >= 0) triggers_[static_cast<std::size_t>(i)] = 0;
}

bool Animator::IsTriggerSet(std::string_view trigger) const {
  const int i = TriggerIndex(trigger);
  return i >= 0 && triggers_[static_cast<std::size_t>(i)] != 0;
}

bool Animator::Play(std::string_view state) {
  const int i = controller_ ? controller_->FindState(state) : -1;
  if (i < 0) {
    LogWarning("animator: no state named '" + std::string(state) + "'");
    return false;
  }
  EnterState(i);
  return true;
}

const std::string& Animator::currentStateName() const {
  if (!controller_ || state_ < 0) return kEmpty;
  return controller_->states[static_cast<std::size_t>(state_)].name;
}

const std::string& Animator::displayedSpriteName() const { return displayedName_ ? *displayedName_ : kEmpty; }

const AnimationClip* Animator::CurrentClip() const {
  if (!controller_ || state_ < 0) return nullptr;
  const int clip = stateClip_[static_cast<std::size_t>(state_)];
  return clip < 0 ? nullptr : &controller_->clips[static_cast<std::size_t>(clip)];
}

// A state whose clip did not resolve never finishes, so its exit transitions are not taken. Five
// frames at 10 per second finish at 0.5 s.
bool Animator::clipFinished() const {
  const AnimationClip* clip = CurrentClip();
  if (!clip || clip->loop) return false;
  if (clip->framesPerSecond <= 0.0f) return true;
  // Same bias as the frame choice in ShowFrame.
  return time_ * clip->framesPerSecond + 1e-4f >= static_cast<float>(clip->frames.size());
}

void Animator::EnterState(int state) {
  state_ = state;
  time_ = 0.0f;
  frame_ = -1;  // the next ShowFrame looks the sprite up again
}

void Animator::Awake() {
  renderer_ = Get<SpriteRenderer>();
  GetScene().System<AnimatorSystem>().Add(*this);
}

// With dt at 0, time and transitions stand still but ShowFrame still runs, so a state entered
// through Play gets its first frame.
void Animator::Advance(float dt) {
  if (!controller_ || state_ < 0) return;
  if (dt > 0.0f) {
    // One transition a frame, taken by the first set trigger that has one.
    const Transition* taken = nullptr;
    for (int pass = 0; pass < 2 && !taken; ++pass) {
      const bool anyState = pass == 0;
      for (const Transition& t : transitions_) {
        // Pass 0 looks at transitions from any state, pass 1 at the others; exit transitions are
        // left to the finished-clip branch below.
        if (t.trigger < 0 || (t.from < 0) != anyState) continue;
        if (!anyState && t.from != state_) continue;
        if (anyState && t.to == state_ && !t.canTransitionToSelf) continue;
        if (!triggers_[static_cast<std::size_t>(t.trigger)]) continue;
        taken = &t;
        break;
      }
    }
    if (taken) {
      // Other set triggers wait for the next call. This dt is not added, so the new state starts
      // at time 0.
      triggers_[static_cast<std::size_t>(taken->trigger)] = 0;
      EnterState(taken->to);
    } else {
      time_ += dt;
      const AnimationClip* clip = CurrentClip();
      if (clip && clip->loop) {
        // Keep the time within one loop so a long-running state stays precise.
        const float duration = clip->Duration();
        // Four frames at 8 per second last 0.5 s, so a time of 1.2 becomes 0.2. The duration check
        // keeps a zero divisor out of fmod.
        if (duration > 0.0f && time_ >= duration) time_ = std::fmod(time_, duration);
      } else if (clipFinished()) {
        for (const Transition& t : transitions_) {
          if (t.trigger >= 0 || t.from != state_) continue;
          // Taken before EnterState resets the time: a 0.3 s clip left at 0.32 starts the next
          // state at 0.02. The bias in clipFinished can end a clip a hair early and make this
          // negative, hence the clamp below.
          const float overflow = clip && clip->framesPerSecond > 0.0f ? time_ - clip->Duration() : 0.0f;
          EnterState(t.to);
          time_ = std::max(0.0f, overflow);
          break;
        }
      }
    }
  }
  ShowFrame();
}

void Animator::ShowFrame() {
  if (!renderer_) renderer_ = Get<SpriteRenderer>();
  const AnimationClip* clip = CurrentClip();
  int frame = -1;
  if (clip && !clip->frames.empty()) {
    const int count = static_cast<int>(clip->frames.size());
    // The small bias keeps a frame boundary reached by summed frame times
    // (five 1/60 s steps at 12 fps) from landing a hair short of it.
    frame = clip->framesPerSecond > 0.0f ? static_cast<int>(std::floor(time_ * clip->framesPerSecond + 1e-4f)) : 0;
    // With 4 frames at 10 per second, a non-looping clip at 0.55 s gives 5 and holds 3. Looping
    // time stays below 0.4 s, yet the bias can still lift 0.399995 to frame 4, which wraps to 0.
    frame = clip->loop ? frame % count : std::min(frame, count - 1);
    frame = std::max(frame, 0);
  }
  if (frame != frame_) {
    frame_ = frame;
    if (frame < 0) {
      displayedName_ = nullptr;
      displayedSprite_ = nullptr;
    } else {
      displayedName_ = &clip->frames[static_cast<std::size_t>(frame)];
      const Assets* assets = Engine().assets;
      displayedSprite_ = assets ? assets->GetSprite(*displayedName_) : nullptr;
    }
  }
  // Every frame, as the animator owns the renderer's sprite while it plays.
  if (renderer_) renderer_->sprite = displayedSprite_;
}

}  // namespace engine
