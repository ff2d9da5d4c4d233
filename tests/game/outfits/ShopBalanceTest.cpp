// The shop's balance while treats arrive from elsewhere in the menu: it
// shows what the record holds when the shop opens, follows it while open,
// and a refused purchase's message goes once the balance has grown.
#include <gtest/gtest.h>

#include "engine/ads/AdService.h"
#include "game/ads/AdsButtonCustomizationPanel.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

class ShopBalanceTest : public menutest::MenuFixture {
 protected:
  void SetUp() override { LoadMenu(); }
  // A finished video from the shop's own button, as the ad service reports it.
  void ShopVideoFinished() {
    FindComponent<game::AdsButtonCustomizationPanel>()->HandleShowResult(engine::ads::ShowResult::kFinished);
    Step();
  }
};

TEST_F(ShopBalanceTest, TreatsEarnedInTheMenuShowWhenTheShopOpens) {
  Tap("AboutButton");
  Tap("ClaimButton");  // 250
  Tap("RewardResultOk");
  Tap("AboutDone");
  Data().AddTotalCollectibles(100);  // as the menu's video button pays
  Tap("ShopButton");
  EXPECT_EQ(Text("ShopCollectibles"), "<sprite=0> 350");
  // And while the shop is open, whatever changes the record.
  Data().AddTotalCollectibles(50);
  Step();
  EXPECT_EQ(Text("ShopCollectibles"), "<sprite=0> 400");
}

TEST_F(ShopBalanceTest, ARefusedPurchaseMessageGoesOnceTheBalanceHasGrown) {
  Data().AddTotalCollectibles(450);
  Tap("ShopButton");
  Tap("Item_topHat_purple");  // 500
  Tap("SaveButton");
  ASSERT_TRUE(Shown("SaveFailed"));
  Step(30);
  EXPECT_TRUE(Shown("SaveFailed")) << "the message stays while nothing changed";

  ShopVideoFinished();  // +100: now 550
  EXPECT_EQ(Text("ShopCollectibles"), "<sprite=0> 550");
  EXPECT_FALSE(Shown("SaveFailed"));
  Tap("RewardWindowOk");
  Tap("SaveButton");
  EXPECT_TRUE(Shown("SaveSuccessful"));
  EXPECT_EQ(Data().GetHat(), "topHat_purple");
  EXPECT_EQ(Text("ShopCollectibles"), "<sprite=0> 50");
}

}  // namespace
