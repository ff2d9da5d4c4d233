// The whole tutorial scene: a new player's way in, the autoplay through every
// lesson to the first run, the leaving buttons and the report fields.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Collision2D.h"
#include "engine/store/PreferenceStore.h"
#include "game/scenes/SceneKit.h"
#include "game/tutorial/TutorialAutoplay.h"
#include "game/tutorial/TutorialControls.h"
#include "game/tutorial/TutorialReport.h"
#include "tests/game/tutorial/TutorialTestSupport.h"
#include "tests/support/KeyEvents.h"

namespace {

namespace names = game::tutorialcontrols;
using tutorialtest::TutorialSceneFixture;

// Counts the cat's contacts with the object it sits on.
class CatContacts : public engine::Component {
 public:
  // Counts enter callbacks, so the autoplay test can compare the total before and after the
  // retried duck.
  int hits = 0;
  void OnCollisionEnter(const engine::Collision2D& c) override {
    // The null check comes first, so a contact without an object is skipped. Contacts with
    // anything not tagged "Player" leave the count alone.
    if (c.object && c.object->tag() == "Player") ++hits;
  }
};

class TutorialSceneTest : public TutorialSceneFixture {};

TEST_F(TutorialSceneTest, ANewPlayerLandsOnTheWelcomeCard) {
  // The fixture has already loaded the tutorial, so the store is wiped first and the launch scene
  // then loaded, to decide from an empty store.
  ctx().store->DeleteAll();
  Load(game::scenes::kLaunch);
  Step(2);
  ASSERT_EQ(scenes().currentSceneName(), game::scenes::kTutorialScene);
  Step(1);
  EXPECT_EQ(gt()->tutorialPhase, 0);
  EXPECT_FALSE(gt()->tutorialActive);
  EXPECT_TRUE(Shown(names::kWelcomeCard));
  for (const char* card : {names::kGardenCard, names::kReadyCard, names::kJumpCard, names::kDuckCard,
                           names::kDuckFailCard, names::kDuckRetryCard, names::kTreatsCard, names::kFinishCard}) {
    EXPECT_FALSE(Shown(card)) << card;
  }
}

TEST_F(TutorialSceneTest, TheIntroButtonsLeadToPhaseThreeAndStartTheCourse) {
  // The pot's x is the yardstick for the whole test: exactly equal while the cards are up, smaller
  // once the course scrolls left.
  const float pot = X("Flower Pot");
  Click(names::kWelcomeNext);
  EXPECT_EQ(gt()->tutorialPhase, 1);
  EXPECT_TRUE(Shown(names::kGardenCard));
  Click(names::kGardenNext);
  EXPECT_EQ(gt()->tutorialPhase, 2);
  EXPECT_TRUE(Shown(names::kReadyCard));
  EXPECT_EQ(X("Flower Pot"), pot);  // nothing has moved yet
  // A press that also reached the cat would have lifted it, so its y must stay within 0.05 of the
  // ground's top.
  EXPECT_LT(catObject().GetTransform().position().y, game::kit::kGroundTop + 0.05f);  // the clicks did not jump
  Click(names::kStartRun);
  EXPECT_EQ(gt()->tutorialPhase, 3);
  EXPECT_TRUE(gt()->tutorialActive);
  EXPECT_FALSE(Shown(names::kReadyCard));
  EXPECT_EQ(anim().currentStateName(), "Run");
  Step(5);
  EXPECT_LT(X("Flower Pot"), pot);
}

TEST_F(TutorialSceneTest, EnterPressesTheCardsButtonAndSpaceDoesNot) {
  // Space goes first, while phase 0 can still show that it did nothing. Return then moves 0 to 1
  // and the keypad's Enter 1 to 2.
  testsupport::PressKey(app().input(), SDLK_SPACE);
  Step(2);
  EXPECT_EQ(gt()->tutorialPhase, 0) << "Space is a jump, not the Next button";
  testsupport::PressKey(app().input(), SDLK_RETURN);
  Step(2);
  EXPECT_EQ(gt()->tutorialPhase, 1);
  EXPECT_TRUE(Shown(names::kGardenCard));
  testsupport::PressKey(app().input(), SDLK_KP_ENTER);
  Step(2);
  EXPECT_TRUE(Shown(names::kReadyCard));
}

// The jump card must not still ask for a jump while the hanging pot comes:
// it goes when its pot is behind the cat, before the duck card pauses the run.
TEST_F(TutorialSceneTest, TheJumpCardGoesOnceItsPotIsPassed) {
  Click(names::kWelcomeNext);
  Click(names::kGardenNext);
  Click(names::kStartRun);
  ASSERT_TRUE(StepUntil([this] { return Shown(names::kJumpCard); }, 600));
  ASSERT_FALSE(gt()->tutorialActive);
  // The touch lands clear of cards and buttons, so it counts as a jump. A frame between press and
  // release lets the game see both.
  Press(Free());
  Step(1);
  Release();
  Step(1);
  ASSERT_TRUE(gt()->tutorialActive) << "the jump restarted the course";
  EXPECT_TRUE(Shown(names::kJumpCard)) << "still up while the cat jumps the pot";
  ASSERT_TRUE(StepUntil([this] { return !Shown(names::kJumpCard); }, 600));
  EXPECT_FALSE(Shown(names::kDuckCard));
  EXPECT_TRUE(gt()->tutorialActive) << "gone while the course runs towards the hanging pot";
  // A pot to the left of the cat has been passed, which ties the card's going to the pot and not
  // to a timer.
  EXPECT_LT(X("Flower Pot"), catObject().GetTransform().position().x);
  ASSERT_TRUE(StepUntil([this] { return Shown(names::kDuckCard); }, 600));
  EXPECT_FALSE(Shown(names::kJumpCard));
}

TEST_F(TutorialSceneTest, AutoplayCompletesTheTutorialIntoTheFirstRun) {
  // The counters belong to this scene's pots, so the loop reads them only while the tutorial is
  // still the current scene.
  auto& standingPot = Obj("Flower Pot").Add<CatContacts>();
  auto& hangingPot = Obj("Flower Pot Hanging").Add<CatContacts>();
  game::TutorialAutoplay bot;
  std::set<int> phases;
  bool landedInPhaseFour = false;
  // -1 means not sampled yet. The first frame of phase 6 stores the count, here 1, and later
  // frames keep it. A second hit during the retry would make the count 2 and fail the comparison
  // in phase 7.
  int hangingPotHitsBeforeRetry = -1;
  // The scene name is tested before the body uses gt(), and the frame cap ends a stuck run, which
  // the scene check below then reports.
  for (int frame = 0; frame < 3600 && scenes().currentSceneName() == game::scenes::kTutorialScene; ++frame) {
    phases.insert(gt()->tutorialPhase);
    if (gt()->tutorialPhase == 4 && anim().currentStateName() == "Land") landedInPhaseFour = true;
    if (gt()->tutorialPhase == 6 && hangingPotHitsBeforeRetry < 0) hangingPotHitsBeforeRetry = hangingPot.hits;
    if (gt()->tutorialPhase == 7) {
      EXPECT_EQ(standingPot.hits, 0) << "the jump cleared the standing pot";
      EXPECT_EQ(hangingPot.hits, hangingPotHitsBeforeRetry) << "the retried duck passed under the hanging pot";
    }
    // The bot acts before the frame runs, so the phase and animation read above are what the
    // previous frame left.
    bot.Step(scene(), app().input());
    Step(1);
  }
  EXPECT_EQ(scenes().currentSceneName(), game::scenes::kMainScene);
  EXPECT_TRUE(bot.failedOnce());
  EXPECT_TRUE(landedInPhaseFour);
  EXPECT_EQ(hangingPotHitsBeforeRetry, 1);
  // A set holds a phase once however long it lasted, so this proves that 0 to 8 were all seen, not
  // their order.
  for (int phase = 0; phase <= 8; ++phase) EXPECT_EQ(phases.count(phase), 1u) << "phase " << phase;
}

TEST_F(TutorialSceneTest, TheFinishCardLeavesForTheMenuOrTheFirstRun) {
  struct Case {
    const char* button;
    const char* scene;
  };
  for (const Case c : {Case{names::kToMenu, game::scenes::kMainMenu}, Case{names::kFirstRun, game::scenes::kMainScene}}) {
    // The click leaves the tutorial, so the second button needs a fresh scene. The last phase is
    // then set by hand instead of played.
    Reload();
    SetState(8, false);
    Obj(names::kWelcomeCard).SetActive(false);
    Obj(names::kFinishCard).SetActive(true);
    Click(c.button);
    EXPECT_EQ(scenes().currentSceneName(), c.scene);
  }
}

TEST_F(TutorialSceneTest, StartOverBeginsTheTutorialAgain) {
  // The scene's name is the same before and after starting over. Phase 5 and the raised reset flag
  // are what show, by going back to 0 and false, that it was loaded anew.
  SetState(5, false, true);
  Click(names::kStartOver);
  ASSERT_EQ(scenes().currentSceneName(), game::scenes::kTutorialScene);
  EXPECT_EQ(gt()->tutorialPhase, 0);
  EXPECT_FALSE(gt()->tutorialReset);
  EXPECT_TRUE(Shown(names::kWelcomeCard));
}

TEST_F(TutorialSceneTest, TheReportCarriesTheTutorialStateWhileItIsLoaded) {
  // All three values differ from those of a fresh scene, so a report of defaults would fail.
  SetState(6, true, true);
  nlohmann::json j;
  game::ReportTutorial(j);
  EXPECT_EQ(j["tutorialPhase"], 6);
  EXPECT_EQ(j["tutorialActive"], true);
  EXPECT_EQ(j["tutorialReset"], true);

  Load(game::scenes::kMainScene);
  // A second, empty object is needed because the first still holds the tutorial's keys.
  nlohmann::json none;
  game::ReportTutorial(none);
  EXPECT_FALSE(none.contains("tutorialPhase"));
}

}  // namespace
