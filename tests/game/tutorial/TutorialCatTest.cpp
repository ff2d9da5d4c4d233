// The tutorial cat on the real scene: which touches it takes in which phase,
// the failed duck and its retry, landings, and the keyboard and gamepad.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "game/scenes/SceneKit.h"
#include "game/tutorial/JumpTutorialPhaseTrigger.h"
#include "game/tutorial/TutorialControls.h"
#include "game/ui/SFXController.h"
#include "tests/game/tutorial/TutorialTestSupport.h"

namespace {

namespace names = game::tutorialcontrols;
using tutorialtest::TutorialSceneFixture;

class TutorialCatTest : public TutorialSceneFixture {
 protected:
  float CatHeight() { return catObject().GetTransform().position().y - game::kit::kGroundTop; }
  bool Jumped() { return anim().currentStateName() == "Jump" && gt()->tutorialActive; }
  bool Ducked() { return anim().currentStateName() == "Duck" && cat()->catDucking && gt()->tutorialActive; }
  // The cat running (as from the script's start button), then either still
  // running or paused at a lesson the way a trigger pauses it.
  void Arrange(int phase, bool active, bool reset = false) {
    cat()->CatRun();
    Step(1);
    if (!active) cat()->PauseAnimation();
    SetState(phase, active, reset);
  }

  game::SFXController& Sfx() { return *Obj("DataController").Get<game::SFXController>(); }
  int Voices() { return Obj("SFX").Get<engine::AudioSource>()->soundingVoices(); }

  game::JumpTutorialPhaseTrigger& PotTrigger() { return *Obj("Flower Pot Hanging").Get<game::JumpTutorialPhaseTrigger>(); }

  // Runs the course (without the jump lesson) to the duck lesson's pause.
  void RunToDuckLesson() {
    Obj("JumpTutorialTrigger").SetActive(false);
    Obj("Flower Pot").SetActive(false);
    SetState(4, true);
    cat()->CatRun();
    ASSERT_TRUE(StepUntil([&] { return !gt()->tutorialActive; }, 900));
    ASSERT_EQ(gt()->tutorialPhase, 5);
    ASSERT_TRUE(Shown(names::kDuckCard));
  }

  // Ducks and lifts the finger at once: the cat stands up under the pot.
  void FailTheDuck() {
    SwipeDownAndHold();
    ASSERT_TRUE(Ducked());
    Release();
    Step(1);
    Sfx().StopSFX();
    ASSERT_TRUE(StepUntil([&] { return !gt()->tutorialActive; }, 300));
    EXPECT_EQ(Voices(), 1);  // the bump
  }

  // Where the pot and the end area are along the course (clouds scroll with
  // the course and are never moved back).
  float AlongCourse(const std::string& name) { return X(name) - X("Cloud3"); }

  static SDL_Event Key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
  }
};

TEST_F(TutorialCatTest, ATapJumpsOnTouchDownOnlyWhilePausedInTheJumpLesson) {
  struct Case {
    int phase;
    bool active;
    bool jumps;
  };
  for (const Case c : {Case{3, false, true}, Case{4, false, true}, Case{3, true, false}, Case{4, true, false},
                       Case{2, false, false}, Case{7, false, false}}) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << (c.active ? " running" : " paused"));
    Reload();
    ClearCourse();
    Arrange(c.phase, c.active);
    Press(Free());
    Step(1);  // the finger is still down
    EXPECT_EQ(Jumped(), c.jumps);
    if (c.jumps) {
      EXPECT_FLOAT_EQ(catBody().gravityScale(), game::kit::kCatGravityScale);
    }
    Step(12);
    if (c.jumps) {
      EXPECT_GT(CatHeight(), 0.8f);
    } else {
      EXPECT_LT(CatHeight(), 0.05f);
    }
    Release();
    Step(1);
  }
}

TEST_F(TutorialCatTest, LiftingTheFingerOrTouchingTheInterfaceNeverJumps) {
  ClearCourse();
  // Down while the course runs, up once it has paused.
  SetState(4, true);
  Press(Free());
  Step(2);
  gt()->tutorialActive = false;
  Release();
  Step(10);
  EXPECT_FALSE(gt()->tutorialActive);
  EXPECT_LT(CatHeight(), 0.05f);
  // A touch on a button.
  Press(Obj(names::kStartOver).Get<engine::RectTransform>()->ScreenRect().Center());
  Step(10);
  app().input().CancelFinger(kFinger);
  Step(1);
  EXPECT_FALSE(gt()->tutorialActive);
  EXPECT_LT(CatHeight(), 0.05f);
}

TEST_F(TutorialCatTest, ADownwardSwipeDucksOnlyWhilePausedAndNotRetrying) {
  struct Case {
    int phase;
    bool active;
    bool reset;
    float swipe;  // share of the screen height, downwards
    bool ducks;
  };
  for (const Case c : {Case{5, false, false, 0.25f, true}, Case{6, false, false, 0.25f, true},
                       Case{5, true, false, 0.25f, false}, Case{6, true, false, 0.25f, false},
                       Case{5, false, true, 0.25f, false}, Case{6, false, true, 0.25f, false},
                       Case{5, false, false, 0.10f, false}, Case{5, false, false, -0.25f, false},
                       Case{7, false, false, 0.25f, false}, Case{2, false, false, 0.25f, false}}) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << (c.active ? " running" : " paused")
                                    << (c.reset ? " retrying" : "") << " swipe " << c.swipe);
    Reload();
    ClearCourse();
    Arrange(c.phase, c.active, c.reset);
    SwipeDownAndHold(c.swipe);
    EXPECT_EQ(Ducked(), c.ducks);
    EXPECT_EQ(gt()->tutorialActive, c.active || c.ducks);
    Release();
    Step(1);
  }
}

TEST_F(TutorialCatTest, LiftingTheFingerStandsTheDuckingCatUpOnlyWhileRunning) {
  ClearCourse();
  Arrange(5, false);
  SwipeDownAndHold();
  ASSERT_TRUE(Ducked());
  Step(20);  // still ducking while the finger stays down
  EXPECT_TRUE(Ducked());
  Release();
  Step(1);
  EXPECT_EQ(anim().currentStateName(), "Run");
  EXPECT_FALSE(cat()->catDucking);
  EXPECT_TRUE(gt()->tutorialActive);

  // Still down when the end area pauses the course: the lift changes nothing.
  Reload();
  ClearCourse();
  Arrange(6, false);
  SwipeDownAndHold();
  ASSERT_TRUE(Ducked());
  cat()->PauseAnimation();
  SetState(7, false);
  Release();
  Step(1);
  EXPECT_TRUE(cat()->catDucking);
  EXPECT_EQ(anim().currentStateName(), "Duck");
  EXPECT_FALSE(gt()->tutorialActive);
}

TEST_F(TutorialCatTest, EachFailedDuckMovesThePotAndEndFurtherAndPreparesTheRetry) {
  RunToDuckLesson();
  const float pot = AlongCourse("Flower Pot Hanging");
  const float end = AlongCourse("FinishArea");

  FailTheDuck();
  EXPECT_NEAR(AlongCourse("Flower Pot Hanging"), pot + 3.5f, 1e-3f);
  EXPECT_NEAR(AlongCourse("FinishArea"), end + 3.5f, 1e-3f);
  EXPECT_TRUE(gt()->tutorialReset);
  EXPECT_FALSE(gt()->tutorialActive);
  EXPECT_EQ(gt()->tutorialPhase, 5);
  EXPECT_FALSE(PotTrigger().triggerUsed);
  EXPECT_TRUE(Shown(names::kDuckFailCard));
  EXPECT_FALSE(Shown(names::kDuckCard));
  EXPECT_FALSE(cat()->catDucking);
  EXPECT_FALSE(anim().enabled());
  EXPECT_FLOAT_EQ(catBody().gravityScale(), 0.0f);

  // Swipes wait for the retry.
  SwipeDownAndHold();
  EXPECT_FALSE(Ducked());
  EXPECT_FALSE(gt()->tutorialActive);
  Release();
  Step(1);

  // The retry control, then the re-armed trigger shows the retry's instruction.
  Click(names::kRetryDuck);
  EXPECT_EQ(gt()->tutorialPhase, 6);
  EXPECT_TRUE(gt()->tutorialActive);
  EXPECT_FALSE(Shown(names::kDuckFailCard));
  EXPECT_TRUE(anim().enabled());
  ASSERT_TRUE(StepUntil([&] { return !gt()->tutorialActive; }, 300));
  EXPECT_EQ(gt()->tutorialPhase, 6);
  EXPECT_FALSE(gt()->tutorialReset);
  EXPECT_TRUE(Shown(names::kDuckRetryCard));

  // A second failure: another 3.5 units, and the retry's instruction goes.
  FailTheDuck();
  EXPECT_NEAR(AlongCourse("Flower Pot Hanging"), pot + 7.0f, 1e-3f);
  EXPECT_NEAR(AlongCourse("FinishArea"), end + 7.0f, 1e-3f);
  EXPECT_TRUE(gt()->tutorialReset);
  EXPECT_FALSE(Shown(names::kDuckRetryCard));
  EXPECT_TRUE(Shown(names::kDuckFailCard));
}

TEST_F(TutorialCatTest, TouchingThePotWhilePausedChangesNothing) {
  SetState(5, false);
  engine::SceneObject& pot = Obj("Flower Pot Hanging");
  const float x = pot.GetTransform().position().x;
  engine::Collision2D hit;
  hit.object = &pot;
  hit.collider = pot.Get<engine::Collider2D>();
  cat()->OnCollisionEnter(hit);
  EXPECT_EQ(pot.GetTransform().position().x, x);
  EXPECT_FALSE(gt()->tutorialReset);
  EXPECT_FALSE(Shown(names::kDuckFailCard));
  EXPECT_TRUE(anim().enabled());
}

TEST_F(TutorialCatTest, ALandingFiresRunLandOnlyInPhaseFour) {
  for (int phase : {4, 3, 5, 0}) {
    SCOPED_TRACE(phase);
    Reload();
    ClearCourse();
    SetState(phase, false);
    catObject().GetTransform().SetPosition({game::kit::kCatX, 0.5f, 0.0f});
    Step(2);
    ASSERT_GT(CatHeight(), 1.0f);
    Sfx().StopSFX();
    ASSERT_TRUE(StepUntil([&] { return CatHeight() < 0.05f; }, 200));
    Step(3);
    EXPECT_EQ(anim().IsTriggerSet("RunLand"), phase == 4);
    EXPECT_EQ(Voices(), phase == 4 ? 1 : 0);  // the landing sound
  }
}

TEST_F(TutorialCatTest, TheJumpAndTheDuckSoundThroughTheEffects) {
  ClearCourse();
  Arrange(4, false);
  Sfx().StopSFX();
  Press(Free());
  Step(1);
  EXPECT_EQ(Voices(), 1);
  Release();

  Reload();
  ClearCourse();
  Arrange(5, false);
  Sfx().StopSFX();
  SwipeDownAndHold();
  ASSERT_TRUE(Ducked());
  EXPECT_EQ(Voices(), 1);
}

TEST_F(TutorialCatTest, RunningOnTheGroundInPhaseFourIsNoLanding) {
  // Tile seams and the running frames' collider swaps start new contacts
  // with the ground; none of them is a landing.
  ClearCourse();
  SetState(4, true);
  cat()->CatRun();
  Step(240);  // 20 units of course: across a seam between two tiles
  EXPECT_FALSE(anim().IsTriggerSet("RunLand"));
  EXPECT_EQ(anim().currentStateName(), "Run");
}

TEST_F(TutorialCatTest, TheKeyboardAndGamepadReachTheCatAsTouches) {
  ClearCourse();
  Arrange(4, false);
  app().input().HandleEvent(Key(SDL_KEYDOWN, SDLK_SPACE));
  Step(1);
  EXPECT_TRUE(Jumped());
  app().input().HandleEvent(Key(SDL_KEYUP, SDLK_SPACE));
  Step(1);

  Reload();
  ClearCourse();
  Arrange(5, false);
  app().input().HandleEvent(Key(SDL_KEYDOWN, SDLK_DOWN));
  Step(3);
  EXPECT_TRUE(Ducked());
  app().input().HandleEvent(Key(SDL_KEYUP, SDLK_DOWN));
  Step(2);
  EXPECT_FALSE(cat()->catDucking);
  EXPECT_EQ(anim().currentStateName(), "Run");

  Reload();
  ClearCourse();
  Arrange(3, false);
  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  app().input().HandleEvent(pad);
  Step(1);
  EXPECT_TRUE(Jumped());
}

}  // namespace
