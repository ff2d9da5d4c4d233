// The run controller: score ticks, pauses, the end of a run in its fixed
// order, restart, pickups and passing bonuses.
#include <gtest/gtest.h>

#include "engine/physics/Collider2D.h"
#include "engine/ui/Button.h"
#include "game/run/ScoringObject.h"
#include "game/world/SpawnObstacle.h"
#include "tests/game/run/RunSceneFixture.h"

namespace {

// Steps a loaded run scene frame by frame and checks the controller's score, menu state, labels
// and saved totals after each action. SetUp turns the obstacle schedule off, so no scheduled
// obstacle can end a run under test. Tests start play with StartRun, act through taps, button
// clicks or direct calls such as GameEnd, then step and compare. A step is a sixtieth of a second
// unless a length is given, so frame counts double as clock times. gc() looks the controller up on
// each call, which matters once a load has replaced it.
class RunControllerTest : public testsupport::RunSceneFixture {
 protected:
  void SetUp() override {
    LoadRun();
    Find("GameController")->Get<game::SpawnObstacle>()->SetEnabled(false);
  }
};

TEST_F(RunControllerTest, ScoreTicksOncePerSecondOnePerSlowFrameAndNoneWhileTheMenuIsOpen) {
  StartRun();
  EXPECT_EQ(gc().score, 5);
  // The first frame of play has already ticked, so the next tick is due 60 frames later: 59 steps
  // leave the score at 5 and one more makes it 10.
  Step(59);
  EXPECT_EQ(gc().score, 5);
  Step(1);
  EXPECT_EQ(gc().score, 10);
  Step(1, 3.5f);  // one slow frame: one tick, not three
  EXPECT_EQ(gc().score, 15);

  Tap(CentreOf("MenuButton"));
  ASSERT_TRUE(gc().menuOpen);
  EXPECT_FLOAT_EQ(ctx().time.timeScale(), 0.0f);
  // Read with the menu already open. The 600 frames that follow would be worth ten ticks, or 50
  // points, if the game clock still ran.
  const float playTime = gc().playTime;
  Step(600);
  EXPECT_EQ(gc().score, 15) << "the game clock stands still under the menu";
  EXPECT_FLOAT_EQ(gc().playTime, playTime);
  Tap(CentreOf("ResumeButton"));
  EXPECT_FALSE(gc().menuOpen);
  EXPECT_FLOAT_EQ(ctx().time.timeScale(), 1.0f);
}

TEST_F(RunControllerTest, ASecondControllerRemovesItselfAndTheFirstStaysLive) {
  game::GameController* first = &gc();
  // A Ref turns false once its object is destroyed, so it can still be tested after the step that
  // removes the second controller.
  engine::Ref<engine::SceneObject> second = &scene().CreateObject("SecondController");
  second->Add<game::GameController>();
  Step(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(game::GameController::instance.get(), first);
}

TEST_F(RunControllerTest, LosingTheWindowsFocusMidRunOpensTheMenu) {
  app().platform().NotifyFocus(false);
  EXPECT_FALSE(gc().menuOpen) << "nothing to pause before the run starts";
  StartRun();
  app().platform().NotifyFocus(false);
  EXPECT_TRUE(gc().menuOpen);
  EXPECT_TRUE(Shown("MenuPanel"));
  EXPECT_FLOAT_EQ(ctx().time.timeScale(), 0.0f);
  app().platform().NotifyFocus(true);
  EXPECT_TRUE(gc().menuOpen) << "coming back leaves the choice to the player";
}

TEST_F(RunControllerTest, TheMenuTouchesTheStartHintOnlyBeforeTheRun) {
  Tap(CentreOf("MenuButton"));
  EXPECT_FALSE(Shown("StartText"));
  Tap(CentreOf("ResumeButton"));
  EXPECT_TRUE(Shown("StartText"));
  StartRun();
  Tap(CentreOf("MenuButton"));
  Tap(CentreOf("ResumeButton"));
  EXPECT_FALSE(Shown("StartText"));
}

TEST_F(RunControllerTest, TheEndOfARunRecordsEverythingAndAScoreEqualToTheBestIsNoNewBest) {
  ASSERT_TRUE(data().SubmitNewScore(40));
  StartRun();
  gc().AddToCollectiblesPickedUp();
  gc().AddRareToCollectiblesPickedUp();
  // A plain treat counts 1 and a rare one 10, which makes 11. The score stays at 5 because these
  // two calls change only the treat count.
  EXPECT_EQ(LabelText("ScoreText"), "Score: 5\n<sprite=0> 11");
  gc().score = 40;
  // Counted before the end, so the later comparison sees only purrs that GameEnd itself plays.
  const int purrs = Plays("CatPurr");
  gc().GameEnd();
  EXPECT_TRUE(gc().gameOver);
  EXPECT_FALSE(gc().gameActive);
  EXPECT_TRUE(Shown("EndPanel"));
  EXPECT_FALSE(Shown("MenuButton"));
  EXPECT_FALSE(Shown("ScoreText"));
  EXPECT_FALSE(Shown("HighScoreImage"));
  EXPECT_FALSE(Shown("NewBestText"));
  EXPECT_EQ(Plays("CatPurr"), purrs);
  EXPECT_EQ(LabelText("FinalScoreText"), "Final Score: 40");
  EXPECT_EQ(LabelText("BestScoreText"), "Best Score: 40");
  EXPECT_EQ(LabelText("EndCollectiblesText"), "<sprite=0> + 11");
  EXPECT_EQ(data().GetTotalCollectibles(), 11);
  EXPECT_GT(data().GetPlayTime(), 0.0f);
  EXPECT_FLOAT_EQ(data().GetReviewPlayTime(), data().GetPlayTime());
}

TEST_F(RunControllerTest, ANewBestShowsTheMarkersAndPurrs) {
  StartRun();
  gc().score = 120;
  gc().GameEnd();
  EXPECT_TRUE(Shown("HighScoreImage"));
  EXPECT_TRUE(Shown("NewBestText"));
  EXPECT_EQ(Plays("CatPurr"), 1);
  EXPECT_EQ(data().GetHighScore(), 120);
  EXPECT_EQ(LabelText("BestScoreText"), "Best Score: 120");
}

TEST_F(RunControllerTest, AfterRateOrNoTheRunsTimeGoesToTheTotalOnly) {
  data().SetReviewWindowLastShown(engine::DateTime(1950, 1, 1));
  StartRun();
  Step(120);
  gc().GameEnd();
  // 120 frames are two seconds of play; the slightly lower bound leaves room for rounding in the
  // summed frame times.
  EXPECT_GT(data().GetPlayTime(), 1.9f);
  EXPECT_FLOAT_EQ(data().GetReviewPlayTime(), 0.0f);
}

TEST_F(RunControllerTest, LeavingTheRunRecordsItWithoutAnyPanel) {
  StartRun();
  gc().AddToCollectiblesPickedUp();
  Tap(CentreOf("MenuButton"));
  // Clicked from code: the click's handlers run now and the load follows at the end of the frame.
  ASSERT_TRUE(Find("LeaveButton")->Get<engine::Button>()->Click());
  EXPECT_TRUE(gc().gameOver);
  EXPECT_EQ(data().GetTotalCollectibles(), 1);
  EXPECT_FALSE(Shown("EndPanel"));
  Step(1);
  EXPECT_EQ(scenes().currentSceneName(), "MainMenu");
  EXPECT_FLOAT_EQ(ctx().time.timeScale(), 1.0f) << "the pause does not follow into the menu";
}

TEST_F(RunControllerTest, TheEndPanelsMenuButtonDoesNotCountTheRunTwice) {
  StartRun();
  gc().AddToCollectiblesPickedUp();
  gc().GameEnd();
  ASSERT_TRUE(Find("MenuButtonEnd")->Get<engine::Button>()->Click());
  // GameEnd has already stored the single treat, so a second recording by this button would show
  // as 2.
  EXPECT_EQ(data().GetTotalCollectibles(), 1);
  Step(1);
  EXPECT_EQ(scenes().currentSceneName(), "MainMenu");
}

TEST_F(RunControllerTest, PlayAgainGivesAFreshRun) {
  StartRun();
  gc().score = 75;
  gc().GameEnd();
  Tap(CentreOf("PlayAgainButton"));
  EXPECT_EQ(scenes().currentSceneName(), "MainScene");
  // The scene name is the same before and after the tap, so the zero score and cleared flags are
  // what prove a fresh load.
  EXPECT_EQ(gc().score, 0);
  EXPECT_FALSE(gc().gameActive);
  EXPECT_FALSE(gc().gameOver);
  EXPECT_TRUE(Shown("StartText"));
  EXPECT_EQ(data().GetHighScore(), 75) << "the record carries over";
}

TEST_F(RunControllerTest, AnObstacleScoresItsPassAtMostOnceEveryThreeSeconds) {
  StartRun();
  engine::SceneObject* bench = Find("Bench (copy)");
  ASSERT_NE(bench, nullptr);
  bench->SetActive(true);
  auto* zone = bench->FindChild("ScoreZone")->Get<game::ScoringObject>();
  engine::Collider2D* catCollider = Find("Cat")->Get<engine::Collider2D>();
  const double before = gc().score;
  // The handler is called directly, so the timing depends on the step counts alone. The second
  // call comes 60 frames after the first, inside the three seconds, and adds nothing.
  zone->OnTriggerEnter(*catCollider);
  Step(60);
  zone->OnTriggerEnter(*catCollider);
  EXPECT_EQ(gc().score, before + 25 + 5) << "one pass bonus and one second tick";
  // Now 181 frames have passed since the first pass, just over three seconds, so the third call
  // pays again: two bonuses of 25, plus three ticks of 5.
  Step(121);
  zone->OnTriggerEnter(*catCollider);
  EXPECT_EQ(gc().score, before + 50 + 15);
}

}  // namespace
