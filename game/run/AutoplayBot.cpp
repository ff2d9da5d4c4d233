#include "game/run/AutoplayBot.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/ads/AdService.h"
#include "engine/ads/HouseAdService.h"
#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/ui/RectTransform.h"
#include "game/run/Collectible.h"
#include "game/run/GameController.h"

namespace game {
namespace {

// How far ahead of the cat (world units between the cat's front and the
// obstacle's near edge) the bot acts. The cat travels 5 units a second; a
// tap jumps two frames after it starts.
constexpr float kJumpLead = 0.55f;
constexpr float kBenchJumpLead = 0.75f;
constexpr float kDuckLead = 1.2f;
constexpr int kStartDelayFrames = 40;
constexpr int kPlayAgainDelayFrames = 60;

// The solid (non-trigger) collider of an object: its bounds are what the cat must clear.
const engine::Collider2D* SolidCollider(const engine::SceneObject& o) {
  for (const engine::Collider2D* c : o.GetAll<engine::Collider2D>()) {
    if (c->enabled() && !c->isTrigger()) return c;
  }
  return nullptr;
}

bool MustDuck(const engine::SceneObject& obstacle) {
  const ObstacleKind kind = ObstacleKindOf(obstacle);
  if (kind == ObstacleKind::kHangingFlowerPot) return true;
  // A hammock hung high (its pivot above 0.1) is ducked under, a low one jumped.
  return kind == ObstacleKind::kHammock && obstacle.GetTransform().position().y > 0.1f;
}

}  // namespace

engine::Vec2 AutoplayBot::FreePoint() const {
  const engine::Screen& s = app_.context().screen;
  return {static_cast<float>(s.width) * 0.5f, static_cast<float>(s.height) * 0.45f};
}

void AutoplayBot::Press(engine::Vec2 at) { app_.input().PressFinger(kFinger, at); }

void AutoplayBot::Release() { app_.input().ReleaseFinger(kFinger); }

bool AutoplayBot::TapButton(engine::Scene& scene, const char* name) {
  engine::SceneObject* o = scene.Find(name);
  if (!o || !o->activeInHierarchy()) return false;
  const engine::RectTransform* rt = o->Get<engine::RectTransform>();
  if (!rt) return false;
  Press(rt->ScreenRect().Center());
  gesture_ = Gesture::kTapDown;
  return true;
}

void AutoplayBot::Frame() {
  engine::Scene* scene = app_.scenes().current();
  if (!scene) return;
  if (scene != lastScene_) {
    // A new scene: whatever the finger was doing ends.
    if (gesture_ != Gesture::kNone) Release();
    gesture_ = Gesture::kNone;
    waitFrames_ = kStartDelayFrames;
    lastScene_ = scene;
    sawEnd_ = false;
    return;
  }
  if (gesture_ == Gesture::kTapDown) {
    Release();
    gesture_ = Gesture::kNone;
    return;
  }
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }

  // A video covers the game: sit through a continuation (that is what earns
  // it), close an interstitial as soon as it lets us.
  if (engine::ads::AdService* ads = app_.context().ads; ads && ads->showing()) {
    const auto skip = ads->SkipButton();
    if (skip && app_.ads().showingPlacement() == "video") {
      Press(skip->Center());
      gesture_ = Gesture::kTapDown;
    }
    return;
  }
  if (scene->name() == "TutorialScene") {
    tutorial_.Step(*scene, app_.input());
    return;
  }
  GameController* gc = GameController::instance.get();
  if (!gc || &gc->GetScene() != scene) {
    // Menus and placeholders: go for a run.
    if (TapButton(*scene, "PlayButton")) waitFrames_ = kStartDelayFrames;
    return;
  }
  if (gc->gameOver) {
    if (gesture_ == Gesture::kDucking) {
      Release();
      gesture_ = Gesture::kNone;
    }
    // A player looks at the end panel for a moment before playing again.
    if (!sawEnd_) {
      sawEnd_ = true;
      waitFrames_ = kPlayAgainDelayFrames;
      return;
    }
    if (TapButton(*scene, "PlayAgainButton")) sawEnd_ = false;
    return;
  }
  if (gc->adPanelShowing) {
    // The continuation offer: a player takes it (the run allows one).
    TapButton(*scene, "WatchAdButton");
    return;
  }
  if (gc->menuOpen) return;
  if (!gc->gameActive) {
    // Waiting for the first touch.
    Press(FreePoint());
    gesture_ = Gesture::kTapDown;
    ++runsStarted_;
    return;
  }
  PlayRun(*scene, *gc);
}

void AutoplayBot::PlayRun(engine::Scene& scene, GameController& /*gc*/) {
  engine::SceneObject* cat = scene.FindWithTag("Player");
  if (!cat) return;
  const engine::Collider2D* catCollider = SolidCollider(*cat);
  const engine::RigidBody2D* body = cat->Get<engine::RigidBody2D>();
  if (!catCollider || !body) return;
  const engine::Rect catBox = catCollider->bounds();
  const float catFront = catBox.x + catBox.w;
  const float catBack = catBox.x;
  const float vy = body->velocity().y;
  const bool grounded = std::abs(vy) < 0.05f && catBox.y < -1.2f;
  ++airFrames_;

  // The nearest obstacle not yet behind the cat.
  const engine::SceneObject* next = nullptr;
  engine::Rect nextBox{};
  float nearest = std::numeric_limits<float>::max();
  for (const engine::SceneObject* o : scene.FindAllWithTag("Obstacle")) {
    if (!o->activeInHierarchy()) continue;
    const engine::Collider2D* c = SolidCollider(*o);
    if (!c) continue;
    const engine::Rect box = c->bounds();
    if (box.x + box.w < catBack || box.x > 7.2f) continue;
    if (box.x < nearest) {
      nearest = box.x;
      next = o;
      nextBox = box;
    }
  }

  if (gesture_ == Gesture::kDucking) {
    // Hold the duck until the obstacle is behind the cat.
    if (!next || nextBox.x > duckUntilX_ + 0.01f || nextBox.x + nextBox.w < catBack) {
      Release();
      gesture_ = Gesture::kNone;
    }
    return;
  }
  if (!next) return;

  const float gap = nextBox.x - catFront;
  if (MustDuck(*next)) {
    if (gap <= kDuckLead && grounded) {
      const engine::Vec2 p = FreePoint();
      Press(p);
      app_.input().MoveFinger(kFinger, {p.x, p.y - static_cast<float>(app_.context().screen.height) * 0.25f});
      gesture_ = Gesture::kDucking;
      duckUntilX_ = nextBox.x;
    }
    return;
  }

  const bool bench = ObstacleKindOf(*next) == ObstacleKind::kBench;
  const float lead = bench ? kBenchJumpLead : kJumpLead;
  if (grounded && gap <= lead && gap > -catBox.w) {
    Press(FreePoint());
    gesture_ = Gesture::kTapDown;
    airFrames_ = 0;
    return;
  }
  // Falling onto the obstacle: the second jump.
  const float top = nextBox.y + nextBox.h;
  if (!grounded && vy < 0.0f && airFrames_ > 10 && catBox.y < top + 0.25f && gap < 0.4f &&
      nextBox.x + nextBox.w > catBack) {
    Press(FreePoint());
    gesture_ = Gesture::kTapDown;
    airFrames_ = -1000;  // one second jump per leap
  }
}

}  // namespace game
