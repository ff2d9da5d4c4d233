// The rate prompt's thresholds and answers, its place at the end of a run,
// the terms window and the menu's treat counter.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Platform.h"
#include "engine/ui/HitTest.h"
#include "game/run/GameController.h"
#include "game/ui/RateGameNotifier.h"
#include "tests/game/ui/MenuFixture.h"
#include "tests/support/KeyEvents.h"

namespace {

using engine::DateTime;
using game::RateGameNotifier;

// Swaps in a fixed clock starting at this instant, so that day counts are exact and stored dates
// can be compared with it. The rate tests put play time and a last-shown date in through Data(),
// run the check directly or through GameEnd(), then read back the window's active state and the
// stored date. The menu tests at the end do without the fixed clock and reload the menu to see
// what stored state does to it.
const DateTime kNow(2026, 5, 20, 12, 0, 0);

class RatePromptTest : public menutest::MenuFixture {
 protected:
  RatePromptTest() { ctx().SetClock(&clock); }
  // Runs before the clock member and the base fixture are destroyed, so the context holds no
  // pointer to a dead clock during teardown.
  ~RatePromptTest() override { ctx().SetClock(nullptr); }

  void SetUp() override {
    Build("RatePrompt", [](engine::Scene& s) {
      auto& data = s.CreateObject("DataController");
      data.Add<game::DataController>();
      auto& rate = data.Add<RateGameNotifier>();
      rate.reviewNotificationWindow = &s.CreateObject("Window");
      rate.reviewNotificationWindow->SetActive(false);
    });
    Step();
  }
  RateGameNotifier& Rate() { return *FindComponent<RateGameNotifier>(); }
  bool WindowShown() { return Obj("Window").activeSelf(); }
  // A fresh check from a clean window.
  bool ShowsWith(float reviewPlayTime, DateTime last) {
    // Play time accumulates, so it is cleared first: without this, a call with 600 and then one
    // with 600.5 would leave 1200.5 stored.
    Data().ClearReviewPlayTime();
    Data().AddToReviewPlayTime(reviewPlayTime);
    Data().SetReviewWindowLastShown(last);
    Obj("Window").SetActive(false);
    Rate().CheckNotification();
    return WindowShown();
  }

  engine::FixedClock clock{kNow};
};

TEST_F(RatePromptTest, NeedsMoreThan600SecondsAndMoreThan90Days) {
  const DateTime never(1900, 1, 1);
  EXPECT_FALSE(ShowsWith(600.0f, never));
  EXPECT_TRUE(ShowsWith(600.5f, never));
  // Exactly 90 days, 7,776,000 seconds, must still refuse; one minute more is enough.
  const DateTime ninetyDaysAgo = kNow.AddSeconds(-90.0 * 86400);
  EXPECT_FALSE(ShowsWith(5000.0f, ninetyDaysAgo));
  EXPECT_TRUE(ShowsWith(5000.0f, ninetyDaysAgo.AddSeconds(-60)));
  // Below the thresholds the window keeps whatever state it had.
  Obj("Window").SetActive(true);
  // Zero days have passed, which is below the limit. The window was opened by hand above so that a
  // check that hides it would be noticed.
  Data().SetReviewWindowLastShown(kNow);
  Rate().CheckNotification();
  EXPECT_TRUE(WindowShown());
}

TEST_F(RatePromptTest, LaterStartsBothCountsAfresh) {
  ASSERT_TRUE(ShowsWith(700.0f, DateTime(1900, 1, 1)));
  Rate().LaterClicked();
  EXPECT_FALSE(WindowShown());
  EXPECT_EQ(Data().GetReviewPlayTime(), 0.0f);
  EXPECT_EQ(Data().GetReviewWindowShown(), kNow);

  // Exactly 90 days after the date that Later stored. Play time is over its limit again, so only
  // the date holds the window back.
  clock.Advance(90.0 * 86400);
  Data().AddToReviewPlayTime(700.0f);
  Rate().CheckNotification();
  EXPECT_FALSE(WindowShown());  // 90.0 days is not more than 90
  // The 700 seconds are still stored, since a check that shows nothing does not use them up.
  clock.Advance(5 * 60);
  Rate().CheckNotification();
  EXPECT_TRUE(WindowShown());
}

TEST_F(RatePromptTest, AfterRateOrNoItNeverShowsAgain) {
  ASSERT_TRUE(ShowsWith(700.0f, DateTime(1900, 1, 1)));
  Rate().OpenGamePlayStore();
  EXPECT_FALSE(WindowShown());
  ASSERT_FALSE(ctx().platform->openedURLs().empty());
  EXPECT_EQ(ctx().platform->openedURLs().back(), Data().playStoreURL);
  // 1 January 1950 marks a final answer. It lies far more than 90 days back, so the check has to
  // recognise the date itself; 1 January 1900 still lets the window open.
  EXPECT_EQ(Data().GetReviewWindowShown(), DateTime(1950, 1, 1));

  // Opened by hand: with a final answer stored the check closes the window, whereas below the
  // thresholds it leaves it alone.
  Obj("Window").SetActive(true);
  Data().AddToReviewPlayTime(100000.0f);
  clock.Advance(1000.0 * 86400);
  Rate().CheckNotification();
  EXPECT_FALSE(WindowShown());

  // ShowsWith overwrites the final answer with an old date, so the No button can be tried from an
  // open window.
  ASSERT_TRUE(ShowsWith(700.0f, DateTime(1900, 1, 1)));
  Rate().NoClicked();
  EXPECT_FALSE(WindowShown());
  Load("RatePrompt");  // a later visit reads the stored answer
  Step();
  Data().AddToReviewPlayTime(100000.0f);
  Rate().CheckNotification();
  EXPECT_FALSE(WindowShown());
  EXPECT_EQ(Data().GetReviewWindowShown(), DateTime(1950, 1, 1));
}

class RunEndPromptTest : public menutest::MenuFixture {
 protected:
  RunEndPromptTest() { ctx().SetClock(&clock); }
  ~RunEndPromptTest() override { ctx().SetClock(nullptr); }
  engine::FixedClock clock{kNow};
};

TEST_F(RunEndPromptTest, TheRunEndAsksWhenNoInterstitialIsDueAndTheWindowCoversTheEndPanel) {
  Load("MainScene");
  Step();
  // No last-shown date is set, as the starting one already counts as long enough ago.
  Data().AddToReviewPlayTime(900.0f);
  game::GameController::instance->GameEnd();
  ASSERT_TRUE(Shown("EndPanel"));
  ASSERT_TRUE(Shown("ReviewNotificationWindow"));
  // The window is in front: a touch on its Later button reaches it, not the end panel.
  engine::SceneObject* hit = engine::UiHitTest(scene(), Centre("LaterButton"));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name(), "LaterButton");
  Tap("LaterButton");
  EXPECT_FALSE(Shown("ReviewNotificationWindow"));
  EXPECT_EQ(Data().GetReviewWindowShown(), kNow);

  // With an interstitial due (stored play time at the threshold) it is not considered.
  scenes().LoadScene("MainScene");
  Step(2);
  Data().ClearReviewPlayTime();
  Data().AddToReviewPlayTime(900.0f);
  // Later has just stored today's date. With play time and date both fulfilled again, only the
  // interstitial can keep the window away.
  Data().SetReviewWindowLastShown(DateTime(1900, 1, 1));
  Data().AddToPlayTime(Data().adTimeout);
  game::GameController::instance->GameEnd();
  EXPECT_TRUE(Shown("EndPanel"));
  EXPECT_FALSE(Shown("ReviewNotificationWindow"));
}

TEST_F(RunEndPromptTest, EscapeAnswersTheRateWindowWithLaterAndSpaceNotAtAll) {
  Load("MainScene");
  Step();
  Data().AddToReviewPlayTime(900.0f);
  game::GameController::instance->GameEnd();
  ASSERT_TRUE(Shown("ReviewNotificationWindow"));
  testsupport::PressKey(app().input(), SDLK_SPACE);
  testsupport::PressKey(app().input(), SDLK_RETURN);  // no button is the default here
  Step(2);
  EXPECT_TRUE(Shown("ReviewNotificationWindow"));
  EXPECT_TRUE(ctx().platform->openedURLs().empty()) << "nothing rated by a stray key";
  testsupport::PressKey(app().input(), SDLK_ESCAPE);
  Step(2);
  EXPECT_FALSE(Shown("ReviewNotificationWindow"));
  EXPECT_EQ(Data().GetReviewWindowShown(), kNow) << "as Later";
  EXPECT_TRUE(Shown("EndPanel"));
}

class MenuPromptsTest : public menutest::MenuFixture {};

TEST_F(MenuPromptsTest, TermsShowUntilAgreedToAnyVersion) {
  LoadMenu(false);
  EXPECT_TRUE(Shown("TermsPanel"));
  EXPECT_EQ(Data().GetTermsAgree(), -1);
  LoadMenu(false);
  EXPECT_TRUE(Shown("TermsPanel"));  // every start until agreed
  Tap("AgreeButton");
  EXPECT_FALSE(Shown("TermsPanel"));
  EXPECT_EQ(Data().GetTermsAgree(), 1);
  LoadMenu(false);
  EXPECT_FALSE(Shown("TermsPanel"));

  // 0 counts as agreed just like the 1 that the button stores; -1 brings the panel back.
  Data().SetTermsAgree(0);
  LoadMenu(false);
  EXPECT_FALSE(Shown("TermsPanel"));
  Data().SetTermsAgree(-1);
  LoadMenu(false);
  EXPECT_TRUE(Shown("TermsPanel"));
}

TEST_F(MenuPromptsTest, TheCounterShowsTheTreats) {
  LoadMenu();
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 0");
  Data().AddTotalCollectibles(1500);
  // The menu is loaded again so that the counter is filled from the new total, written without a
  // thousands separator.
  LoadMenu();
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 1500");
}

TEST_F(MenuPromptsTest, PlayAndTutorialLoadTheirScenes) {
  LoadMenu();
  Tap("TutorialButton");
  EXPECT_EQ(scenes().currentSceneName(), "TutorialScene");
  LoadMenu();
  Tap("PlayButton");
  EXPECT_EQ(scenes().currentSceneName(), "MainScene");
  EXPECT_FLOAT_EQ(ctx().time.timeScale(), 1.0f);
}

}  // namespace
