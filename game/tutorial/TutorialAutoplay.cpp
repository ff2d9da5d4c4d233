#include "game/tutorial/TutorialAutoplay.h"

#include <string_view>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "game/tutorial/CatMoveTutorial.h"
#include "game/tutorial/GameControllerTutorial.h"
#include "game/tutorial/TutorialControls.h"

namespace game {
namespace {

// How far below its start a swipe ends, as a share of the view height: well
// past the cat's 15 % threshold.
constexpr float kSwipeFraction = 0.3f;
// Frames to leave between one action and the next, so the interface and the
// course have taken the previous one in.
constexpr int kCooldownFrames = 3;
// The hanging pot is behind the cat once its centre is this far left of the
// cat's pivot (half the cat's length plus the basket's half width, and some).
constexpr float kPotPassedDistance = 1.8f;

}  // namespace

void TutorialAutoplay::Press(engine::Input& input, Mode mode, engine::Vec2 at) {
  input.PressFinger(kFingerId, at);
  mode_ = mode;
  framesDown_ = 0;
  downAt_ = at;
  ++actions_;
}

bool TutorialAutoplay::PressStepButton(engine::Scene& scene, engine::Input& input) {
  namespace names = tutorialcontrols;
  for (const char* name : {names::kWelcomeNext, names::kGardenNext, names::kStartRun, names::kRetryDuck,
                           names::kTreatsNext, names::kFirstRun}) {
    engine::SceneObject* o = scene.Find(name);
    if (!o || !o->activeInHierarchy()) continue;
    const engine::Button* button = o->Get<engine::Button>();
    const engine::RectTransform* rt = o->Get<engine::RectTransform>();
    if (!button || !button->interactable || !button->enabled() || !rt) continue;
    if (std::string_view(name) == names::kRetryDuck) failedOnce_ = true;
    Press(input, Mode::kTap, rt->ScreenRect().Center());
    return true;
  }
  return false;
}

engine::Vec2 TutorialAutoplay::FreePoint(engine::Scene& scene) const {
  const engine::Screen screen = scene.engine().screen;
  const auto w = static_cast<float>(screen.width);
  const auto h = static_cast<float>(screen.height);
  for (engine::Vec2 p : {engine::Vec2{w * 0.5f, h * 0.45f}, engine::Vec2{w * 0.7f, h * 0.45f},
                         engine::Vec2{w * 0.3f, h * 0.45f}, engine::Vec2{w * 0.5f, h * 0.35f}}) {
    const engine::Vec2 end{p.x, p.y - h * kSwipeFraction};
    if (!engine::UiHitTest(scene, p) && !engine::UiHitTest(scene, end)) return p;
  }
  return {w * 0.5f, h * 0.45f};
}

void TutorialAutoplay::Step(engine::Scene& scene, engine::Input& input) {
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  if (!gt || &gt->GetScene() != &scene) return;
  const float swipe = static_cast<float>(scene.engine().screen.height) * kSwipeFraction;

  if (mode_ != Mode::kIdle) {
    ++framesDown_;
    bool release = false;
    switch (mode_) {
      case Mode::kTap:
        release = true;
        break;
      case Mode::kSwipeAndLift:
        // Down on the first frame, lifted on the next: the cat ducks and
        // stands straight up again while the course runs.
        if (framesDown_ == 1) {
          input.MoveFinger(kFingerId, {downAt_.x, downAt_.y - swipe});
        } else {
          release = true;
        }
        break;
      case Mode::kSwipeAndHold: {
        if (framesDown_ == 1) {
          input.MoveFinger(kFingerId, {downAt_.x, downAt_.y - swipe});
          break;
        }
        const CatMoveTutorial* cat = scene.FindComponent<CatMoveTutorial>();
        const bool potPassed = cat && cat->flowerPot &&
                               cat->flowerPot->GetTransform().position().x <
                                   cat->Object().GetTransform().position().x - kPotPassedDistance;
        release = potPassed || !gt->tutorialActive || gt->tutorialPhase >= 7;
        break;
      }
      case Mode::kIdle:
        break;
    }
    if (release) {
      input.ReleaseFinger(kFingerId);
      mode_ = Mode::kIdle;
      cooldown_ = kCooldownFrames;
    }
    return;
  }
  if (cooldown_ > 0) {
    --cooldown_;
    return;
  }

  if (PressStepButton(scene, input)) return;
  if (gt->tutorialActive) return;
  const int phase = gt->tutorialPhase;
  if (phase == 3 || phase == 4) {
    Press(input, Mode::kTap, FreePoint(scene));
  } else if ((phase == 5 || phase == 6) && !gt->tutorialReset) {
    Press(input, failedOnce_ ? Mode::kSwipeAndHold : Mode::kSwipeAndLift, FreePoint(scene));
  }
}

}  // namespace game
