// The tutorial scene, loaded headless with the real sprites (the cat's and the
// pots' colliders are traced from them), and the touches a player gives it.
#pragma once

#include <string>

#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Animator.h"
#include "engine/ui/RectTransform.h"
#include "game/Config.h"
#include "game/scenes/Scenes.h"
#include "game/tutorial/CatMoveTutorial.h"
#include "game/tutorial/GameControllerTutorial.h"
#include "tests/support/SceneFixture.h"

namespace tutorialtest {

class TutorialSceneFixture : public testsupport::SceneFixture {
 protected:
  static constexpr int kFinger = 3;

  void SetUp() override {
    ASSERT_TRUE(app().LoadAssets(game::config::kBuildAssetDir));
    RegisterGameScenes();
    Reload();
  }

  // A fresh tutorial scene, one frame in (every Start has run).
  void Reload() {
    Load(game::scenes::kTutorialScene);
    Step(1);
    ASSERT_NE(gt(), nullptr);
    ASSERT_NE(cat(), nullptr);
  }

  // Takes the course's obstacles and triggers away, leaving the cat, the
  // ground and the clouds.
  void ClearCourse() {
    for (const char* name : {"JumpTutorialTrigger", "Flower Pot", "Flower Pot Hanging", "FinishArea"}) {
      Obj(name).SetActive(false);
    }
  }

  game::GameControllerTutorial* gt() { return game::GameControllerTutorial::instance.get(); }
  game::CatMoveTutorial* cat() { return FindComponent<game::CatMoveTutorial>(); }
  engine::SceneObject& catObject() { return cat()->Object(); }
  engine::Animator& anim() { return *catObject().Get<engine::Animator>(); }
  engine::RigidBody2D& catBody() { return *catObject().Get<engine::RigidBody2D>(); }
  engine::SceneObject& Obj(const std::string& name) {
    engine::SceneObject* o = Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  float X(const std::string& name) { return Obj(name).GetTransform().position().x; }
  bool Shown(const std::string& name) { return Obj(name).activeInHierarchy(); }

  // The script state, as the buttons and triggers would leave it.
  void SetState(int phase, bool active, bool reset = false) {
    gt()->tutorialPhase = phase;
    gt()->tutorialActive = active;
    gt()->tutorialReset = reset;
  }

  float ScreenH() { return static_cast<float>(ctx().screen.height); }
  // A point on the garden, clear of every card and button, with room for a
  // swipe below it.
  engine::Vec2 Free() { return {static_cast<float>(ctx().screen.width) * 0.5f, ScreenH() * 0.5f}; }
  engine::Vec2 Below(engine::Vec2 p, float fraction) { return {p.x, p.y - ScreenH() * fraction}; }

  void Press(engine::Vec2 at) { app().input().PressFinger(kFinger, at); }
  void MoveTo(engine::Vec2 at) { app().input().MoveFinger(kFinger, at); }
  void Release() { app().input().ReleaseFinger(kFinger); }

  // A downward swipe from Free(): down, moved, and held there.
  void SwipeDownAndHold(float fraction = 0.25f) {
    Press(Free());
    Step(1);
    MoveTo(Below(Free(), fraction));
    Step(1);
  }

  // A click on a button by a finger, the way a player presses it.
  void Click(const std::string& button) {
    const engine::Vec2 at = Obj(button).Get<engine::RectTransform>()->ScreenRect().Center();
    Press(at);
    Step(1);
    Release();
    Step(1);
  }
};

}  // namespace tutorialtest
