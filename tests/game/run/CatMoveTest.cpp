// The cat's gestures through the real touch input: start, taps, holds, double
// jumps, ducks, touches over buttons, landings and obstacle contact.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/SceneObject.h"
#include "game/world/SpawnBench.h"
#include "game/world/SpawnObstacle.h"
#include "tests/game/run/RunSceneFixture.h"

namespace {

class CatMoveTest : public testsupport::RunSceneFixture {
 protected:
  void SetUp() override {
    LoadRun();
    // Gesture tests keep the course empty so no obstacle ends the run.
    Find("GameController")->Get<game::SpawnObstacle>()->SetEnabled(false);
  }
  // Drops a bench from the pool right onto the cat.
  void BenchOnCat() {
    engine::SceneObject* bench = Find("GameController")->Get<game::SpawnBench>()->benches[0];
    bench->GetTransform().SetPosition({-3.6f, -0.4f, 0.0f});
    bench->SetActive(true);
  }
};

TEST_F(CatMoveTest, FirstTouchStartsTheRunAndNeverJumps) {
  Press(Free());
  Step(1);
  EXPECT_TRUE(gc().gameActive);
  EXPECT_FALSE(Shown("StartText"));
  Step(1);
  EXPECT_EQ(LabelText("ScoreText"), "Score: 5\n<sprite=0> 0") << "the first frame of play ticks at once";
  Step(20);  // held past the hold-jump time
  Release();
  Step(2);
  EXPECT_EQ(cat().jumpCount, 0);
  EXPECT_TRUE(cat().startTouchEnded);
}

TEST_F(CatMoveTest, ATapJumpsOnReleaseAndAHoldJumpsOnceAfterAQuarterSecond) {
  StartRun();
  Press(Free());
  Step(3);
  EXPECT_EQ(cat().jumpCount, 0) << "a short touch waits for the release";
  Release();
  Step(1);
  EXPECT_EQ(cat().jumpCount, 1);
  StepUntilGrounded();

  Press(Free());
  Step(14);
  EXPECT_EQ(cat().jumpCount, 0);
  EXPECT_LE(cat().touchTime, 0.25f);
  EXPECT_TRUE(StepUntil([this] { return cat().jumpCount == 1; }, 3)) << "the hold jumps while still held";
  EXPECT_GT(cat().touchTime, 0.25f);
  Step(30);
  EXPECT_EQ(cat().jumpCount, 1) << "the latch blocks further jumps from this touch";
  Release();
  Step(1);
  EXPECT_EQ(cat().jumpCount, 1) << "and the release does not jump again";
  EXPECT_FALSE(cat().dontIncrementTime);
}

// Players expect a key to jump on key-down; a touch still waits for its
// release (or a quarter second held), as above.
TEST_F(CatMoveTest, SpaceJumpsOnKeyDownAndDownDucksWhileHeld) {
  StartRun();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  app().input().HandleEvent(key);
  Step(2);
  EXPECT_EQ(cat().jumpCount, 1) << "no key-up yet";
  StepUntilGrounded();

  key.key.keysym.sym = SDLK_DOWN;
  app().input().HandleEvent(key);
  Step(30);
  EXPECT_TRUE(cat().catDucking) << "held for half a second";
  key.type = SDL_KEYUP;
  app().input().HandleEvent(key);
  Step(2);
  EXPECT_FALSE(cat().catDucking);
}

TEST_F(CatMoveTest, ThreeQuickTapsGiveTwoJumpsAndTheSecondCancelsTheFirstsSpeed) {
  StartRun();
  TapFree();
  Step(1);
  const float firstLift = catBody().velocity().y;
  Step(8);
  TapFree();
  Step(1);
  EXPECT_EQ(cat().jumpCount, 2);
  EXPECT_NEAR(catBody().velocity().y, firstLift, 0.05f) << "the second jump starts from rest";
  TapFree();
  Step(1);
  EXPECT_EQ(cat().jumpCount, 2) << "a third tap is not remembered";
  StepUntilGrounded();
  EXPECT_EQ(catAnim().currentStateName(), "Land") << "landing after a jump fires RunLand";
}

TEST_F(CatMoveTest, ASwipeDownDucksOnlyOnTheGroundAndLastsUntilTheFingerLifts) {
  StartRun();
  const engine::Vec2 p = Free();
  Press(p);
  Move({p.x, p.y - 200.0f});  // beyond 15% of the 720-pixel view (108)
  Step(3);
  EXPECT_TRUE(cat().catDucking);
  EXPECT_EQ(catAnim().currentStateName(), "Duck");
  Move({p.x, p.y - 20.0f});  // back within the drag distance: no jump
  Step(3);
  EXPECT_EQ(cat().jumpCount, 0);
  EXPECT_TRUE(cat().catDucking);
  Release();
  Step(2);
  EXPECT_FALSE(cat().catDucking);
  EXPECT_EQ(catAnim().currentStateName(), "Run");

  TapFree();  // in the air now
  Step(2);
  Press(p);
  Move({p.x, p.y - 200.0f});
  Step(3);
  EXPECT_FALSE(cat().catDucking) << "no duck in the air";
  StepUntilGrounded();
  Step(2);
  EXPECT_TRUE(cat().catDucking) << "a finger still swiped down ducks on the first frame after landing";
  Release();
  Step(1);
}

TEST_F(CatMoveTest, TouchesOverAButtonNeitherStartTheRunNorCountAsGestures) {
  const engine::Vec2 button = CentreOf("MenuButton");
  Press(button);
  Step(1);
  EXPECT_FALSE(gc().gameActive);
  Release();
  Step(1);
  EXPECT_TRUE(Shown("MenuPanel")) << "the touch went to the menu button";
  Tap(CentreOf("ResumeButton"));
  EXPECT_FALSE(Shown("MenuPanel"));
  StartRun();
  // The end panel is hidden, so the button in the corner is the run's only UI.
  Tap(CentreOf("ScoreText"));
  Step(1);
  EXPECT_EQ(cat().jumpCount, 1) << "a plain label does not block the touch";
}

TEST_F(CatMoveTest, ObstacleContactEndsTheRunOnlyWhileRunning) {
  BenchOnCat();
  Step(10);
  EXPECT_FALSE(gc().gameOver) << "touching an obstacle before the first touch does nothing";
  Find("GameController")->Get<game::SpawnBench>()->benches[0]->SetActive(false);
  Step(2);
  StartRun();
  Step(2);
  BenchOnCat();
  Step(3);
  EXPECT_TRUE(gc().gameOver);
  EXPECT_EQ(catAnim().currentStateName(), "Sleep");
  EXPECT_FLOAT_EQ(catBody().mass(), 0.3f);
  EXPECT_TRUE(HasFlag(catBody().constraints(), engine::Constraints2D::FreezePositionX));
  EXPECT_GE(Plays("Landing"), 1) << "the bump sounds like a landing";
}

TEST_F(CatMoveTest, WakingFreesTheBodyAndRunsAgain) {
  StartRun();
  cat().CatSleep();
  Step(1);
  cat().CatWake();
  Step(1);
  EXPECT_EQ(catAnim().currentStateName(), "Run");
  EXPECT_FLOAT_EQ(catBody().mass(), 1.0f);
  EXPECT_EQ(catBody().constraints(), engine::Constraints2D::FreezeRotation);
}

}  // namespace
