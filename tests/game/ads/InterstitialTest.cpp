// The interstitial at the end of a run: the play-time threshold, polling an
// unready placement, and a restart that cancels the waiting task.
#include <gtest/gtest.h>

#include "game/ads/AdsPlacement.h"
#include "game/ads/HouseAds.h"
#include "tests/game/ads/AdsSceneFixture.h"

namespace {

using engine::ads::AdMode;

class InterstitialTest : public testsupport::AdsSceneFixture {
 protected:
  // Ends the running run with the stored play time at `stored` and the run's
  // own at `run` (so the record holds their sum when the task looks).
  void EndRunWithPlayTime(float stored, float run) {
    data().ResetPlayTime();
    data().AddToPlayTime(stored);
    gc().playTime = run;
    gc().GameEnd();
  }
  int Interstitials() { return ads().showCount(game::kInterstitialPlacement); }
};

TEST_F(InterstitialTest, ShownOnlyWhenThePlayTimeExceedsTheTimeout) {
  struct Case {
    float stored;
    float run;
    bool shows;
  };
  for (const Case& c : {Case{180.0f, 0.5f, true}, Case{179.5f, 0.5f, false}, Case{99.0f, 1.0f, false}}) {
    SCOPED_TRACE(c.stored + c.run);
    LoadRun(AdMode::kQuick);
    const int before = Interstitials();
    StartRun();
    EndRunWithPlayTime(c.stored, c.run);
    EXPECT_TRUE(gc().gameOver);
    EXPECT_EQ(ads().showing(), c.shows);
    EXPECT_EQ(Interstitials() - before, c.shows ? 1 : 0);
    EXPECT_FLOAT_EQ(data().GetPlayTime(), c.shows ? 0.0f : c.stored + c.run);
    EXPECT_FLOAT_EQ(gc().playTime, c.shows ? 0.0f : c.run);
    if (c.shows) {
      EXPECT_EQ(ads().showingPlacement(), game::kInterstitialPlacement);
      EXPECT_TRUE(Shown("EndPanel")) << "the end panel waits beneath the video";
    }
    ASSERT_TRUE(StepUntil([this] { return !ads().showing(); }, 120));
    StepSeconds(0.5f);
    EXPECT_EQ(Interstitials() - before, c.shows ? 1 : 0) << "one interstitial per run end";
  }
}

TEST_F(InterstitialTest, WaitsForTheVideoAndShowsAtTheNextAsk) {
  LoadRun(AdMode::kOff);
  StartRun();
  EndRunWithPlayTime(200.0f, 1.0f);
  StepSeconds(2.0f);
  EXPECT_EQ(Interstitials(), 0);
  EXPECT_FLOAT_EQ(data().GetPlayTime(), 201.0f);

  // The placement loads within loadSeconds of the switch; the task asks every
  // 0.25 s of game time, so it shows within one interval of that.
  ads().SetMode(AdMode::kQuick);
  const int loadFrames = static_cast<int>(ads().timing().loadSeconds * 60.0f);
  Step(loadFrames - 2);
  EXPECT_FALSE(ads().showing());
  EXPECT_TRUE(StepUntil([this] { return ads().showing(); }, 2 + 15 + 1));
  EXPECT_EQ(Interstitials(), 1);
  EXPECT_FLOAT_EQ(data().GetPlayTime(), 0.0f);
}

TEST_F(InterstitialTest, ARestartCancelsTheWaitingTaskAndTheNextRunEndShowsIt) {
  LoadRun(AdMode::kOff);
  StartRun();
  EndRunWithPlayTime(200.0f, 1.0f);
  StepSeconds(0.5f);
  gc().RestartGame();
  Step(2);
  ASSERT_FALSE(gc().gameOver) << "a fresh run";

  ads().SetMode(AdMode::kQuick);
  ASSERT_TRUE(StepUntil([this] { return ads().IsReady(game::kInterstitialPlacement); }, 120));
  StepSeconds(1.0f);
  EXPECT_EQ(Interstitials(), 0) << "the old scene's task is gone";
  EXPECT_FLOAT_EQ(data().GetPlayTime(), 201.0f);

  StartRun();
  gc().GameEnd();
  EXPECT_TRUE(ads().showing());
  EXPECT_EQ(Interstitials(), 1);
  EXPECT_FLOAT_EQ(data().GetPlayTime(), 0.0f);
}

TEST_F(InterstitialTest, LeavingTheRunAlsoAsksForIt) {
  LoadRun(AdMode::kQuick);
  StartRun();
  data().AddToPlayTime(300.0f);
  gc().GameEndChangeScene();
  EXPECT_TRUE(ads().showing());
  EXPECT_FALSE(Shown("EndPanel"));
  EXPECT_FLOAT_EQ(data().GetPlayTime(), 0.0f);
}

}  // namespace

namespace {

// The end of a run brings either the rate prompt check or an interstitial,
// never both; at exactly the timeout it brings neither.
class RunEndChoiceTest : public testsupport::AdsSceneFixture {};

TEST_F(RunEndChoiceTest, TheRatePromptIsConsideredOnlyBelowTheTimeout) {
  struct Case {
    float stored;  // the record's play time after the run
    bool interstitial;
    bool ratePrompt;
  };
  for (const Case& c : {Case{100.0f, false, true}, Case{180.0f, false, false}, Case{180.5f, true, false}}) {
    SCOPED_TRACE(c.stored);
    LoadRun(engine::ads::AdMode::kQuick);
    // A player who never answered and has played long enough to be asked.
    data().AddToReviewPlayTime(700.0f);
    StartRun();
    data().ResetPlayTime();
    data().AddToPlayTime(c.stored);
    gc().playTime = 0.0f;
    gc().GameEnd();
    EXPECT_EQ(ads().showing(), c.interstitial);
    EXPECT_EQ(Shown("ReviewNotificationWindow"), c.ratePrompt);
    ASSERT_TRUE(StepUntil([this] { return !ads().showing(); }, 120));
  }
}

}  // namespace
