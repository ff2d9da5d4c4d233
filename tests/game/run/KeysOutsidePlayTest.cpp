// Space, Up and the gamepad's A are the jump gesture in play and nothing
// else: on the continuation offer, the end panel and the menu they press no
// button, however the buttons happen to sit on the screen.
#include <gtest/gtest.h>

#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/cat/CatMove.h"
#include "game/scenes/Scenes.h"
#include "tests/game/ads/AdsSceneFixture.h"
#include "tests/support/KeyEvents.h"

namespace {

using engine::ads::AdMode;
using testsupport::PressKey;
using testsupport::PressPad;

class KeysOutsidePlayTest : public testsupport::AdsSceneFixture {
 protected:
  // Every key and button that drives the keyboard's finger, once each, in
  // the order a player keeping the rhythm might press them.
  void PressEveryJumpKey(bool padA = true) {
    for (SDL_Keycode k : {SDLK_SPACE, SDLK_UP}) {
      PressKey(app().input(), k);
      Step(3);
    }
    PressPad(app().input(), SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Step(3);
    if (!padA) return;
    PressPad(app().input(), SDL_CONTROLLER_BUTTON_A);
    Step(3);
  }
  game::CatMove& cat() { return *Find("Cat")->Get<game::CatMove>(); }
};

TEST_F(KeysOutsidePlayTest, SpaceStartsAndJumpsButPressesNothingOnTheOfferOrTheEndPanel) {
  LoadRun(AdMode::kQuick);
  PressKey(app().input(), SDLK_SPACE);
  Step(3);
  ASSERT_TRUE(gc().gameActive) << "the first key starts the run, as a first touch does";
  PressKey(app().input(), SDLK_SPACE);
  Step(2);
  EXPECT_EQ(cat().jumpCount, 1);
  StepSeconds(2.0f);

  ASSERT_TRUE(HitObstacle());
  ASSERT_TRUE(Shown("PlayAdPanel"));
  PressEveryJumpKey();
  EXPECT_FALSE(ads().showing()) << "a key kept in the jump rhythm must not start the video";
  EXPECT_TRUE(Shown("PlayAdPanel"));

  ASSERT_TRUE(StepUntil([this] { return gc().gameOver; }, 600)) << "the offer runs out";
  ASSERT_TRUE(Shown("EndPanel"));
  const double score = gc().score;
  PressEveryJumpKey();
  EXPECT_TRUE(Shown("EndPanel"));
  EXPECT_FALSE(Shown("UsernamePanel"));
  EXPECT_FALSE(scenes().loadPending()) << "neither Play again nor Menu";
  EXPECT_EQ(gc().score, score);
}

TEST_F(KeysOutsidePlayTest, SpaceOnTheMenuOpensNothing) {
  Load(game::scenes::kMainMenu);
  Step(2);
  ASSERT_TRUE(Shown("TermsPanel"));
  PressEveryJumpKey();
  EXPECT_TRUE(Shown("TermsPanel")) << "no agreement by a stray key";
  ASSERT_TRUE(Find("AgreeButton")->Get<engine::Button>()->Click());
  Step();
  // (The pad's A on the title screen is Enter: it plays, see the menu's
  // keyboard tests.)
  PressEveryJumpKey(/*padA=*/false);
  Step(2);
  EXPECT_EQ(scenes().current()->name(), game::scenes::kMainMenu) << "How to play stays closed";
  EXPECT_FALSE(scenes().loadPending());
}

}  // namespace
