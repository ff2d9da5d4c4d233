// The run continuation in "MainScene": the offer after the first obstacle
// contact, the finished, skipped and failed videos, the 5-second countdown,
// and an unready placement.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/store/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "game/ads/AdsRewardedResumeGame.h"
#include "game/ads/HouseAds.h"
#include "tests/game/ads/AdsSceneFixture.h"

namespace {

using engine::ads::AdMode;

// Each test loads a run in a chosen ad mode, starts it, and drives it with stepped time, taps and
// a forced obstacle contact. The outcome is then read from the controller's flags, the visible
// objects, the label texts and the ads object.
class RunContinuationTest : public testsupport::AdsSceneFixture {
 protected:
  // A missing object or label yields a text holding its name instead of a null dereference, so the
  // comparison fails and says which label was absent.
  std::string LabelText(const std::string& name) {
    engine::SceneObject* o = Find(name);
    auto* label = o ? o->Get<engine::Label>() : nullptr;
    return label ? label->text : "<no label " + name + ">";
  }
  // This is the state while a video plays: not running, not over, no menu and no offer. The tests
  // pair it with ads().showing(), since the flags don't tell that a video is up.
  bool AllFlagsFalse() {
    return !gc().gameActive && !gc().gameOver && !gc().menuOpen && !gc().adPanelShowing;
  }
};

TEST_F(RunContinuationTest, AFinishedVideoContinuesTheSameRunOnce) {
  LoadRun(AdMode::kQuick);
  StartRun();
  StepSeconds(1.5f);
  gc().AddToCollectiblesPickedUp();
  // A plain pick-up counts 1, as the skipped-video test shows with its total of 1, so the rare one
  // adds 10 and the offer shows 11.
  gc().AddRareToCollectiblesPickedUp();
  // Puts a non-zero play time in the record, so that the check for 0 after the video proves a
  // reset.
  data().AddToPlayTime(40.0f);

  ASSERT_TRUE(HitObstacle());
  const double score = gc().score;
  ASSERT_GT(score, 0);
  EXPECT_TRUE(gc().adPanelShowing);
  EXPECT_FALSE(gc().gameOver);
  EXPECT_TRUE(Shown("PlayAdPanel"));
  EXPECT_FALSE(Shown("ScoreText"));
  EXPECT_FALSE(Shown("MenuButton"));
  EXPECT_EQ(LabelText("AdScore"), "Current Score: " + std::to_string(static_cast<int>(score)));
  EXPECT_EQ(LabelText("AdTreats"), "<sprite=0> 11");
  StepSeconds(1.0f);
  EXPECT_EQ(gc().score, score) << "the run is paused behind the offer";

  TapObject("WatchAdButton");
  ASSERT_TRUE(ads().showing());
  EXPECT_EQ(ads().showingPlacement(), game::kContinuationPlacement);
  EXPECT_TRUE(AllFlagsFalse());
  // Stepping stops as soon as the video is gone. The exact score check below depends on that,
  // because further steps could add more ticks.
  ASSERT_TRUE(StepUntil([this] { return !ads().showing(); }, 120));

  // Resumed in the frame the video ended: same run, the world cleared.
  EXPECT_TRUE(gc().gameActive);
  EXPECT_FALSE(Shown("PlayAdPanel"));
  EXPECT_TRUE(Shown("ScoreText"));
  EXPECT_EQ(gc().collectiblesPickedUp, 11);
  EXPECT_EQ(gc().score, score + gc().scorePerSecond) << "the score carries over and ticks at once";
  EXPECT_EQ(data().GetPlayTime(), 0.0f);
  // The run's own clock starts over although more than 1.5 seconds were played before the contact.
  EXPECT_LT(gc().playTime, 0.1f);
  EXPECT_TRUE(FindComponent<game::AdsRewardedResumeGame>()->adWatched);
  // Only the first new obstacle and treat, just placed at the right edge.
  EXPECT_EQ(ActiveWithTagLeftOf("Collectible", 6.0f), 0);
  EXPECT_EQ(ActiveWithTagLeftOf("Obstacle", 6.0f), 0);

  StepSeconds(0.5f);
  // With adWatched now true, a second contact must go straight to the end panel without another
  // offer.
  ASSERT_TRUE(HitObstacle());
  EXPECT_TRUE(gc().gameOver);
  EXPECT_FALSE(gc().adPanelShowing);
  EXPECT_FALSE(Shown("PlayAdPanel"));
  EXPECT_TRUE(Shown("EndPanel"));
  EXPECT_EQ(data().GetHighScore(), gc().score);
}

TEST_F(RunContinuationTest, SkippedAndFailedVideosEndTheRunAndSayWhy) {
  struct Case {
    AdMode mode;
    bool skip;
    std::string message;
  };
  for (const Case& c : {Case{AdMode::kNormal, true, game::AdsRewardedResumeGame::kSkippedText},
                        Case{AdMode::kFail, false, game::AdsRewardedResumeGame::FailedMessage()}}) {
    SCOPED_TRACE(engine::ads::AdModeName(c.mode));
    // Clears what the previous case saved. Otherwise its treat would add to this one's and the
    // total of 1 below would fail.
    ctx().store->DeleteAll();
    LoadRun(c.mode);
    engine::ads::HouseAdTiming quickSkip = ads().timing();
    quickSkip.skippableAfter = 1.0f;
    ads().SetTiming(quickSkip);
    StartRun();
    StepSeconds(1.0f);
    gc().AddToCollectiblesPickedUp();
    ASSERT_TRUE(HitObstacle());
    ASSERT_TRUE(gc().adPanelShowing);
    const double score = gc().score;
    TapObject("WatchAdButton");
    if (c.skip) {
      ASSERT_TRUE(ads().showing());
      // Skipping opens after 1 second here, so 1.1 seconds is just enough for the button to exist.
      StepSeconds(ads().timing().skippableAfter + 0.1f);
      ASSERT_TRUE(ads().SkipButton().has_value());
      const engine::Rect r = *ads().SkipButton();
      // Taps the middle of the button's rectangle, so the skip goes through the input path and not
      // through a direct call.
      TapAt({r.x + r.w / 2, r.y + r.h / 2});
    } else {
      // A failing video needs no waiting: one step must be enough to end the run and show the
      // message.
      Step();
    }
    EXPECT_FALSE(ads().showing());
    EXPECT_TRUE(gc().gameOver);
    EXPECT_FALSE(gc().gameActive);
    EXPECT_TRUE(Shown("EndPanel"));
    EXPECT_FALSE(Shown("PlayAdPanel"));
    EXPECT_EQ(gc().score, score);
    EXPECT_EQ(data().GetHighScore(), score);
    EXPECT_EQ(data().GetTotalCollectibles(), 1);
    EXPECT_TRUE(Shown("AlertText"));
    EXPECT_EQ(LabelText("AlertText"), c.message);
    // An unfinished video must not count as watched, even though the player pressed the button.
    EXPECT_FALSE(FindComponent<game::AdsRewardedResumeGame>()->adWatched);
  }
}

TEST_F(RunContinuationTest, WithoutAPressTheOfferEndsTheRunAtFiveSeconds) {
  LoadRun(AdMode::kQuick);
  StartRun();
  ASSERT_TRUE(HitObstacle());
  EXPECT_EQ(LabelText("CountdownText"), "Offer ends in 5");
  // Half of the 5 seconds has passed; the 2.5 left are shown rounded up, as 3.
  StepSeconds(2.5f);
  EXPECT_EQ(LabelText("CountdownText"), "Offer ends in 3");
  // 4.8 seconds in all, so the offer must still stand. The next 0.4 makes 5.2 and must end it.
  StepSeconds(2.3f);
  EXPECT_FALSE(gc().gameOver);
  EXPECT_TRUE(Shown("PlayAdPanel"));
  StepSeconds(0.4f);
  EXPECT_TRUE(gc().gameOver);
  EXPECT_FALSE(Shown("PlayAdPanel"));
  EXPECT_TRUE(Shown("EndPanel"));
  // The alert belongs to skipped and failed videos; letting the offer run out is silent.
  EXPECT_FALSE(Shown("AlertText"));
  EXPECT_EQ(data().GetHighScore(), gc().score);
  // The watch button is gone with the panel; a late call starts nothing.
  FindComponent<game::AdsRewardedResumeGame>()->ShowAd();
  EXPECT_FALSE(ads().showing());
}

TEST_F(RunContinuationTest, WatchingWithinFiveSecondsDisarmsTheCountdown) {
  LoadRun(AdMode::kQuick);
  engine::ads::HouseAdTiming longer = ads().timing();
  longer.videoSeconds = 5.0f;  // the video outlasts the countdown
  ads().SetTiming(longer);
  StartRun();
  ASSERT_TRUE(HitObstacle());
  StepSeconds(2.0f);
  TapObject("WatchAdButton");
  ASSERT_TRUE(ads().showing());
  // 2 seconds before the tap and 4 after make 6 since the contact, beyond the 5-second offer,
  // while the 5-second video still has about 1 to go.
  StepSeconds(4.0f);  // past the countdown, the video still playing
  EXPECT_TRUE(ads().showing());
  EXPECT_TRUE(AllFlagsFalse());
  EXPECT_FALSE(Shown("EndPanel"));
  ASSERT_TRUE(StepUntil([this] { return !ads().showing(); }, 120));
  EXPECT_TRUE(gc().gameActive);
  EXPECT_FALSE(gc().gameOver);
}

// The sleeping cat's two frames swap colliders inside the bench's scoring
// band; each swap is a new overlap, and none of them may score while the run
// is paused.
TEST_F(RunContinuationTest, NothingScoresWhileTheOfferAndTheVideoShow) {
  LoadRun(AdMode::kQuick);
  engine::ads::HouseAdTiming longer = ads().timing();
  longer.videoSeconds = 16.0f;  // several of the band's 3-second cool-downs
  ads().SetTiming(longer);
  StartRun();
  StepSeconds(1.0f);
  ASSERT_TRUE(HitObstacle(/*keepScoringBand=*/true));
  ASSERT_TRUE(gc().adPanelShowing);
  const double score = gc().score;
  // Longer than one 3-second cool-down but shorter than the 5-second offer, so the band gets a
  // chance to score while the button can still be tapped.
  StepSeconds(4.0f);
  EXPECT_EQ(gc().score, score) << "behind the offer";
  TapObject("WatchAdButton");
  ASSERT_TRUE(ads().showing());
  // Stops 1 second short of the video's end, so the score is read while the run is still paused.
  StepSeconds(15.0f);
  EXPECT_EQ(gc().score, score) << "during the video";
  ASSERT_TRUE(StepUntil([this] { return !ads().showing(); }, 120));
  ASSERT_TRUE(gc().gameActive);
  EXPECT_EQ(gc().score, score + gc().scorePerSecond) << "the run goes on with the score it had";
}

TEST_F(RunContinuationTest, AnUnreadyPlacementEndsTheRunAtOnce) {
  LoadRun(AdMode::kOff);
  StepSeconds(3.0f);
  StartRun();
  StepSeconds(0.5f);
  ASSERT_TRUE(HitObstacle());
  // No time is stepped here after the contact, so the run has to be over without a countdown.
  EXPECT_TRUE(gc().gameOver);
  EXPECT_FALSE(gc().adPanelShowing);
  EXPECT_FALSE(Shown("PlayAdPanel"));
  EXPECT_TRUE(Shown("EndPanel"));
}

}  // namespace

namespace {

TEST_F(RunContinuationTest, TheReportTellsTheOfferTheVideoAndThePlayTime) {
  LoadRun(AdMode::kQuick);
  data().AddToPlayTime(12.5f);
  // Parses a new line on each call, so every check sees the current state and not a copy from
  // before the tap.
  auto report = [this] { return nlohmann::json::parse(app().ReportLine()); };
  EXPECT_EQ(report()["adPanelShowing"], false);
  EXPECT_EQ(report()["adShowing"], false);
  EXPECT_FLOAT_EQ(report()["playTime"].get<float>(), 12.5f);
  StartRun();
  ASSERT_TRUE(HitObstacle());
  EXPECT_EQ(report()["adPanelShowing"], true);
  TapObject("WatchAdButton");
  EXPECT_EQ(report()["adPanelShowing"], false);
  EXPECT_EQ(report()["adShowing"], true);
  EXPECT_EQ(report()["adShowingPlacement"], game::kContinuationPlacement);
}

}  // namespace
