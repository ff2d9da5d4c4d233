// The whole chain of a rewarded video in the menu, with the real house-ad
// service: the menu starts the service, the reward button shows once the
// placement is ready, a tap plays the video, and a finished video pays.
#include <gtest/gtest.h>

#include "engine/ads/AdMode.h"
#include "engine/ads/HouseAdService.h"
#include "game/data/DataController.h"
#include "tests/game/ads/AdsSceneFixture.h"

namespace {

class MenuRewardedVideoTest : public testsupport::AdsSceneFixture {
 protected:
  void LoadMenu() {
    ads().SetMode(engine::ads::AdMode::kQuick);
    Load("MainMenu");
    Step(2);
    if (Shown("TermsPanel")) TapObject("AgreeButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("AdsButton"); }, 600)) << "the button appears once a video is ready";
  }
  game::DataController& menuData() { return *FindComponent<game::DataController>(); }
};

TEST_F(MenuRewardedVideoTest, AFinishedVideoPaysTheRewardAndSaysSo) {
  LoadMenu();
  const double before = menuData().GetTotalCollectibles();
  TapObject("AdsButton");
  ASSERT_TRUE(StepUntil([this] { return ads().showing(); }, 60));
  ASSERT_TRUE(StepUntil([this] { return !ads().showing(); }, 600));
  Step(2);
  EXPECT_EQ(menuData().GetTotalCollectibles(), before + 100);
  EXPECT_TRUE(Shown("RewardWindow"));
  EXPECT_FLOAT_EQ(menuData().GetPlayTime(), 0.0f);
}

}  // namespace
