// A headless "MainScene" with the handles its tests need: the run controller,
// the cat and its gestures through the real touch input.
#pragma once

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Animator.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/cat/CatMove.h"
#include "game/data/DataController.h"
#include "game/run/GameController.h"
#include "tests/support/SceneFixture.h"

namespace testsupport {

class RunSceneFixture : public SceneFixture {
 protected:
  static constexpr int kFinger = 1;

  // Loads the run scene and waits past the first second of game time, as a
  // player arriving from the menu would.
  void LoadRun() {
    RegisterGameScenes();
    Load("MainScene");
    Step(70);
  }

  game::GameController& gc() { return *game::GameController::instance.get(); }
  game::CatMove& cat() { return *Find("Cat")->Get<game::CatMove>(); }
  engine::RigidBody2D& catBody() { return *Find("Cat")->Get<engine::RigidBody2D>(); }
  engine::Animator& catAnim() { return *Find("Cat")->Get<engine::Animator>(); }
  game::DataController& data() { return *Find("DataController")->Get<game::DataController>(); }
  std::string LabelText(const std::string& object) {
    engine::SceneObject* o = Find(object);
    engine::Label* l = o ? o->GetInChildren<engine::Label>() : nullptr;
    return l ? l->text : std::string("<no label " + object + ">");
  }
  bool Shown(const std::string& object) {
    engine::SceneObject* o = Find(object);
    return o && o->activeInHierarchy();
  }

  // A point of the view where no interface element is.
  engine::Vec2 Free() const { return {640.0f, 320.0f}; }
  engine::Vec2 CentreOf(const std::string& object) {
    return Find(object)->Get<engine::RectTransform>()->ScreenRect().Center();
  }

  void Press(engine::Vec2 at) { app().input().PressFinger(kFinger, at); }
  void Move(engine::Vec2 to) { app().input().MoveFinger(kFinger, to); }
  void Release() { app().input().ReleaseFinger(kFinger); }
  // A short tap: down for one frame, up the next.
  void Tap(engine::Vec2 at) {
    Press(at);
    Step(1);
    Release();
    Step(1);
  }
  void TapFree() { Tap(Free()); }
  // Starts the run with a tap where no UI is.
  void StartRun() {
    TapFree();
    ASSERT_TRUE(gc().gameActive);
  }
  bool Grounded() { return cat().jumpCount == 0 && std::abs(catBody().velocity().y) < 0.01f; }
  void StepUntilGrounded() {
    ASSERT_TRUE(StepUntil([this] { return Grounded(); }, 600));
  }
  int Plays(const std::string& clip) {
    int n = 0;
    for (const auto& p : ctx().audio->plays()) n += p.clip == clip ? 1 : 0;
    return n;
  }
};

}  // namespace testsupport
