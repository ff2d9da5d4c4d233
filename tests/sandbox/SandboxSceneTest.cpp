// The sandbox scene, loaded headless with the real assets and driven through
// real touches: its bodies fall and settle, its gate sees the mover come and
// go, and its widgets reach the cat, the movers and the speaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Animator.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "game/Config.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"
#include "sandbox/Sandbox.h"
#include "tests/support/SceneFixture.h"

namespace {

class SandboxSceneTest : public testsupport::SceneFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app().LoadAssets(game::config::kBuildAssetDir));
    RegisterGameScenes();
    Load(sandbox::kSandbox);
  }

  std::vector<engine::SceneObject*> Bodies() { return scene().FindAllWithTag("SandboxBody"); }

  // A tap in the middle of a UI object, as a finger would make it: down one
  // frame, up the next (the click lands in the release frame's update).
  void Tap(const std::string& name) {
    engine::SceneObject* o = Find(name);
    ASSERT_NE(o, nullptr) << name;
    const engine::Vec2 at = o->Get<engine::RectTransform>()->ScreenRect().Center();
    ctx().input->PressFinger(7, at);
    Step(1);
    ctx().input->ReleaseFinger(7);
    Step(1);
  }

  const std::string& LabelText(const std::string& name) {
    engine::SceneObject* o = Find(name);
    EXPECT_NE(o, nullptr) << name;
    static const std::string none;
    return o ? o->Get<engine::Label>()->text : none;
  }

  std::string LastSound() {
    const auto& plays = ctx().audio->plays();
    return plays.empty() ? "" : plays.back().clip;
  }

  engine::Animator& Cat() { return *Find("Cat")->Get<engine::Animator>(); }

  // Every dynamic body is still and sits on the grass line itself.
  void ExpectAllRestingOnTheFloor() {
    for (engine::SceneObject* o : Bodies()) {
      SCOPED_TRACE(o->name());
      auto* body = o->Get<engine::RigidBody2D>();
      EXPECT_LT(body->velocity().Length(), 0.05f);
      EXPECT_LT(std::abs(body->angularVelocity()), 3.0f);
      EXPECT_NEAR(o->Get<engine::Collider2D>()->bounds().y, game::kit::kGroundTop, 0.03f);
    }
  }
};

TEST_F(SandboxSceneTest, RegisteredAfterTheGameScenes) {
  EXPECT_EQ(scenes().IndexOf(game::scenes::kLaunch), 0);
  EXPECT_EQ(scenes().IndexOf(game::scenes::kMainMenu), 1);
  EXPECT_EQ(scenes().IndexOf(game::scenes::kTutorialScene), 2);
  EXPECT_EQ(scenes().IndexOf(game::scenes::kMainScene), 3);
  EXPECT_GT(scenes().IndexOf(sandbox::kSandbox), 3);
}

TEST_F(SandboxSceneTest, BodiesFallAndComeToRestOnTheFloor) {
  const auto bodies = Bodies();
  ASSERT_GE(bodies.size(), 6u);
  for (engine::SceneObject* o : bodies) {
    EXPECT_EQ(o->Get<engine::RigidBody2D>()->bodyType(), engine::BodyType::Dynamic) << o->name();
    // They start in the air, well clear of the floor.
    EXPECT_GT(o->Get<engine::Collider2D>()->bounds().y, game::kit::kGroundTop + 1.0f) << o->name();
  }
  Step(300);
  ExpectAllRestingOnTheFloor();
  EXPECT_NE(LabelText("StatusText").find(std::to_string(bodies.size()) + "/" + std::to_string(bodies.size()) +
                                         " at rest"),
            std::string::npos)
      << LabelText("StatusText");
}

TEST_F(SandboxSceneTest, TriggerGateSeesTheMoverEnterAndLeave) {
  auto* gate = Find("Trigger Gate")->Get<engine::SpriteRenderer>();
  auto* fish = Find("Fish Treat (kinematic)");
  ASSERT_NE(fish, nullptr);
  const engine::Color empty = engine::Color::White();
  bool sawOccupied = false;
  bool sawEmptyAgain = false;
  float minX = fish->GetTransform().position().x;
  float maxX = minX;
  for (int frame = 0; frame < 300; ++frame) {
    Step(1);
    const bool occupied = !(gate->color == empty);
    sawOccupied = sawOccupied || occupied;
    sawEmptyAgain = sawEmptyAgain || (sawOccupied && !occupied);
    minX = std::min(minX, fish->GetTransform().position().x);
    maxX = std::max(maxX, fish->GetTransform().position().x);
  }
  EXPECT_TRUE(sawOccupied);
  EXPECT_TRUE(sawEmptyAgain);
  // The mover went both ways, through the whole gate.
  EXPECT_LT(minX, 4.4f);
  EXPECT_GT(maxX, 6.4f);

  std::smatch m;
  const std::string text = LabelText("GateText");
  ASSERT_TRUE(std::regex_search(text, m, std::regex("([0-9]+) enters?  ·  ([0-9]+) exits?"))) << text;
  EXPECT_GE(std::stoi(m[1]), 2);
  EXPECT_GE(std::stoi(m[2]), 1);
  // Every exit follows its enter.
  EXPECT_GE(std::stoi(m[1]), std::stoi(m[2]));
}

TEST_F(SandboxSceneTest, ClipButtonsSwitchTheCatsStateWithAClick) {
  Step(2);
  ASSERT_EQ(Cat().currentStateName(), "Run");
  // In order: by the state machine's triggers where it has a transition from
  // the current state, directly where it has none (Duck from Jump).
  struct Case {
    const char* button;
    const char* state;
  };
  const Case cases[] = {
      {"SleepButton", "Sleep"}, {"RunButton", "Run"}, {"JumpButton", "Jump"},
      {"DuckButton", "Duck"},   {"RunButton", "Run"}, {"DuckButton", "Duck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ctx().audio->ClearPlays();
    Tap(c.button);
    EXPECT_EQ(Cat().currentStateName(), c.state);
    EXPECT_EQ(LastSound(), "Click");
    EXPECT_NE(LabelText("CatStateText").find(std::string("<b>") + c.state + "</b>"), std::string::npos);
  }
}

TEST_F(SandboxSceneTest, JumpLandsBackIntoTheRun) {
  Step(2);
  Tap("JumpButton");
  ASSERT_EQ(Cat().currentStateName(), "Jump");
  EXPECT_TRUE(StepUntil([&] { return Cat().currentStateName() == "Run"; }, 120));
}

TEST_F(SandboxSceneTest, ResetDropsTheBodiesAgain) {
  Step(300);
  ExpectAllRestingOnTheFloor();
  ctx().audio->ClearPlays();
  Tap("ResetButton");
  EXPECT_EQ(LastSound(), "Confirm");
  // Back at their spawn points (the transform leads; the bodies follow at the next step).
  for (engine::SceneObject* o : Bodies()) {
    EXPECT_GT(o->GetTransform().position().y, game::kit::kGroundTop + 1.5f) << o->name();
  }
  Step(1);
  for (engine::SceneObject* o : Bodies()) {
    EXPECT_GT(o->Get<engine::Collider2D>()->bounds().y, game::kit::kGroundTop + 0.5f) << o->name();
  }
  Step(300);
  ExpectAllRestingOnTheFloor();
}

TEST_F(SandboxSceneTest, SliderSetsTheMoversSpeed) {
  auto* slider = Find("SpeedSlider")->Get<engine::Slider>();
  slider->SetValue(3.0f);
  Step(2);
  EXPECT_NE(LabelText("SpeedText").find("3.0 units/s"), std::string::npos) << LabelText("SpeedText");
  for (engine::SceneObject* o : scene().FindAllWithTag("SandboxMover")) {
    EXPECT_NEAR(o->Get<engine::RigidBody2D>()->velocity().Length(), 3.0f, 1e-4f) << o->name();
  }
  slider->SetValue(0.0f);
  Step(2);
  for (engine::SceneObject* o : scene().FindAllWithTag("SandboxMover")) {
    EXPECT_EQ(o->Get<engine::RigidBody2D>()->velocity().Length(), 0.0f) << o->name();
  }
}

TEST_F(SandboxSceneTest, TextInputIsLimitedAndEchoed) {
  Step(1);
  auto* input = Find("NameInput")->Get<engine::TextInput>();
  Tap("NameInput");
  ASSERT_TRUE(input->focused());
  input->ApplyKeyboard("-chan the long-named", 0, false);
  EXPECT_EQ(input->text(), "Mochi-chan t");
  EXPECT_NE(LabelText("EchoText").find("<b>Mochi-chan t</b>"), std::string::npos) << LabelText("EchoText");
  EXPECT_NE(LabelText("EchoText").find("12/12"), std::string::npos);
  input->ApplyKeyboard("", 12, false);
  EXPECT_NE(LabelText("EchoText").find("nothing typed"), std::string::npos) << LabelText("EchoText");
}

}  // namespace
