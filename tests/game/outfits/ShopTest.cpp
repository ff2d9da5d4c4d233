// The outfit shop in the real main menu: buying and saving, the alert and its
// cost line, tab switching, the preview and the paw prints.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "game/outfits/CustomizeHatsController.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/outfits/CustomizeNeckwearController.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

// Price labels name their sprite asset, while the balance and the alert's cost line use the short
// index form, so the two must not be swapped in the expected texts.
constexpr const char* kPriceTag = "<sprite=\"FishTreat\" index=0>";

class ShopTest : public menutest::MenuFixture {
 protected:
  void SetUp() override { LoadMenu(); }

  void OpenShop() {
    Tap("ShopButton");
    ASSERT_TRUE(Shown("CustomizationPanel"));
  }
  // Saves an owned outfit through the record and reloads the menu, as a
  // player coming back would see it.
  void Wear(const std::string& hat, const std::string& neckwear) {
    // Unlocking at a price of 0 leaves the balance as it was, so a test that wears an outfit first
    // can still reason about treats.
    ASSERT_TRUE(Data().UnlockItem(hat, 0));
    ASSERT_TRUE(Data().UnlockItem(neckwear, 0));
    Data().SaveHat(hat);
    Data().SaveNeckwear(neckwear);
    LoadMenu();
  }

  // These look their controller up on each call. A test that reloads the menu halfway therefore
  // gets the new scene's controller and not a stale reference.
  game::CustomizeMenusController& Shop() { return *FindComponent<game::CustomizeMenusController>(); }
  game::CustomizeHatsController& Hats() { return *FindComponent<game::CustomizeHatsController>(); }
  game::CustomizeNeckwearController& Necks() { return *FindComponent<game::CustomizeNeckwearController>(); }

  int VisiblePawPrints() {
    int n = 0;
    // Counts prints that are really visible, parents included, so the shop has to be open; behind
    // a closed panel the result is 0.
    for (const game::Customization& item : Hats().hatArray) n += item.GetUIPawPrint()->activeInHierarchy() ? 1 : 0;
    return n;
  }
};

TEST_F(ShopTest, PriceLabelsAndBalanceUseTheShopTexts) {
  Data().AddTotalCollectibles(1234);
  LoadMenu();
  // Every price keeps a blank before its icon, the dearer ones too.
  EXPECT_EQ(Text("Item_topHat_purpleCostText"), std::string("500 ") + kPriceTag);
  EXPECT_EQ(Text("Item_partyHat_pinkGreenCostText"), std::string("1000 ") + kPriceTag);
  EXPECT_EQ(Text("Item_christmaswreathnecklaceCostText"), std::string("1500 ") + kPriceTag);
  EXPECT_EQ(Text("ShopCollectibles"), "<sprite=0> 1234");
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 1234");
  EXPECT_FALSE(Shown("Item_cap_redOwned"));
}

TEST_F(ShopTest, SavingTheWornItemShowsNothing) {
  Wear("witchhat", "");
  OpenShop();
  // The choice equals what is already worn, so saving has nothing to do and neither message
  // appears.
  Tap("Item_witchhat");
  Tap("SaveButton");
  EXPECT_FALSE(Shown("SaveSuccessful"));
  EXPECT_FALSE(Shown("SaveFailed"));
  EXPECT_EQ(Data().GetHat(), "witchhat");
}

TEST_F(ShopTest, SavingNoItemAlwaysSucceedsAndCostsNothing) {
  Wear("topHat_red", "bowtie_red");
  OpenShop();
  Tap("Item_none");
  Tap("SaveButton");
  EXPECT_TRUE(Shown("SaveSuccessful"));
  EXPECT_EQ(Data().GetHat(), "");
  // Wear unlocked both items at no price, so the balance began at 0; taking the hat off must work
  // without a single treat.
  EXPECT_EQ(Data().GetTotalCollectibles(), 0);

  ASSERT_TRUE(Click("NeckwearTabButton"));
  Necks().PreviewNeckwear("");
  // SaveClothes acts on the tab in front, so the neckwear tab has to be chosen before this call.
  Shop().SaveClothes();
  EXPECT_EQ(Data().GetNeckwear(), "");
  EXPECT_TRUE(Shown("SaveSuccessful"));
}

TEST_F(ShopTest, APriceEqualToTheBalanceBuysAndLeavesZero) {
  // Exactly the price of the purple top hat: 500 - 500 leaves 0, so the comparison must let an
  // equal balance through.
  Data().AddTotalCollectibles(500);
  LoadMenu();
  OpenShop();
  Tap("Item_topHat_purple");
  Tap("SaveButton");
  EXPECT_TRUE(Shown("SaveSuccessful"));
  EXPECT_EQ(Data().GetHat(), "topHat_purple");
  EXPECT_TRUE(Data().GetTopHatPurpleUnlocked());
  EXPECT_EQ(Data().GetTotalCollectibles(), 0);
  EXPECT_EQ(Text("ShopCollectibles"), "<sprite=0> 0");
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 0");
  EXPECT_TRUE(Shown("Item_topHat_purpleOwned"));
  EXPECT_FALSE(Shown("Item_topHat_purpleUnpurchased"));

  // Bought for good: after a restart it is owned and worn, and costs nothing.
  LoadMenu();
  EXPECT_EQ(Data().GetHat(), "topHat_purple");
  EXPECT_TRUE(Obj("Item_topHat_purpleOwned").activeSelf());
  // Entry 1 has to be the purple top hat for this to hold, so reordering the hats breaks the
  // check. An owned item costs 0, whatever its listed price.
  EXPECT_EQ(Shop().CheckCost(Hats().hatArray[1]), 0);
}

TEST_F(ShopTest, APurchaseTheBalanceDoesNotCoverChangesNothing) {
  // One treat below 500, the counterpart of the test above: a refused purchase must leave the hat,
  // the unlock flag and the balance untouched.
  Data().AddTotalCollectibles(499);
  LoadMenu();
  OpenShop();
  Tap("Item_topHat_red");
  Tap("SaveButton");
  EXPECT_TRUE(Shown("SaveFailed"));
  EXPECT_FALSE(Shown("SaveSuccessful"));
  EXPECT_EQ(Data().GetHat(), "");
  EXPECT_FALSE(Data().GetTopHatRedUnlocked());
  EXPECT_EQ(Data().GetTotalCollectibles(), 499);
  // Closing clears the failure; the unsaved hat raises the alert first.
  ASSERT_TRUE(Click("CloseShopButton"));
  EXPECT_TRUE(Shown("UnsavedChangesAlert"));
  // This one button drops the unsaved hat and also completes the closing that the alert had held
  // up.
  ASSERT_TRUE(Click("RevertButtonClose"));
  EXPECT_FALSE(Shown("CustomizationPanel"));
  EXPECT_FALSE(Shown("SaveFailed"));
  EXPECT_TRUE(Shown("MainMenu"));
  EXPECT_TRUE(Shown("TitleText"));
}

TEST_F(ShopTest, BuyingAHatSavesOnlyTheHatAndTheAlertShowsTheNeckwearPrice) {
  Data().AddTotalCollectibles(2000);
  LoadMenu();
  OpenShop();
  Necks().PreviewNeckwear("collar_orange");  // chosen earlier, not saved
  Tap("Item_cap_red");
  Tap("SaveButton");
  EXPECT_EQ(Data().GetHat(), "cap_red");
  EXPECT_EQ(Data().GetNeckwear(), "");
  // The cap costs 1500, so 2000 - 1500 leaves 500. That would just cover the collar too, but it
  // belongs to the other tab and is not bought along.
  EXPECT_EQ(Data().GetTotalCollectibles(), 500);
  EXPECT_FALSE(Data().GetCollarOrangeUnlocked());

  Tap("CloseShopButton");
  EXPECT_TRUE(Shown("CustomizationPanel"));
  EXPECT_TRUE(Shown("UnsavedChangesAlert"));
  EXPECT_TRUE(Shown("RevertButtonClose"));
  EXPECT_FALSE(Shown("RevertButtonTabChange"));
  // The cap is saved by now, so the collar's 500 is all that is left to pay.
  EXPECT_EQ(Text("UnsavedChangesAlertPanel"), "Cost: 500 <sprite=0>");
}

TEST_F(ShopTest, TheAlertSumsBothUnboughtSelections) {
  OpenShop();
  Hats().PreviewHat("cap_red");            // level 3
  Necks().PreviewNeckwear("collar_orange");  // level 1
  Tap("CloseShopButton");
  // The cap's 1500 and the collar's 500 make 2000. No treats were added in this test, so the line
  // states the price whether or not the player can pay it.
  EXPECT_EQ(Text("UnsavedChangesAlertPanel"), "Cost: 2000 <sprite=0>");

  // An item already bought adds nothing.
  ASSERT_TRUE(Data().UnlockItem("cap_red", 0));
  // The reload makes the controllers read the new unlock from the record.
  LoadMenu();
  OpenShop();
  Hats().PreviewHat("cap_red");
  Necks().PreviewNeckwear("collar_orange");
  Tap("CloseShopButton");
  EXPECT_EQ(Text("UnsavedChangesAlertPanel"), "Cost: 500 <sprite=0>");
}

TEST_F(ShopTest, TabsSwitchWithoutChangesAndRaiseTheAlertWithThem) {
  OpenShop();
  engine::SceneObject& hatPage = Obj("HatTabPanel");
  engine::SceneObject& neckPage = Obj("NeckTabPanel");
  // The page with the higher sibling index lies in front, so these indexes tell which tab the
  // player sees.
  EXPECT_GT(hatPage.SiblingIndex(), neckPage.SiblingIndex());

  Tap("NeckwearTabButton");
  EXPECT_EQ(Shop().tabNum, 2);
  EXPECT_EQ(neckPage.SiblingIndex(), 1);
  EXPECT_EQ(hatPage.SiblingIndex(), 0);
  EXPECT_FALSE(Shown("UnsavedChangesAlert"));
  // The page in front takes the taps: the neckwear item under the tap previews.
  Tap("Item_bowtie_white");
  EXPECT_EQ(Necks().SelectedNeckwear->GetItemName(), "bowtie_white");
  // Both pages remain in the scene, one behind the other. An unchanged hat shows that the tap did
  // not reach the page behind.
  EXPECT_EQ(Hats().SelectedHat->GetItemName(), "");

  Tap("HatsTabButton");
  // The tap is held back by the unsaved bow tie: the tab stays 2 while destTabNum remembers 1 as
  // the place to go once the alert is answered.
  EXPECT_EQ(Shop().tabNum, 2);
  EXPECT_EQ(neckPage.SiblingIndex(), 1);
  EXPECT_TRUE(Shown("UnsavedChangesAlert"));
  EXPECT_TRUE(Shown("RevertButtonTabChange"));
  EXPECT_FALSE(Shown("RevertButtonClose"));
  EXPECT_EQ(Shop().destTabNum, 1);
  // The white bow tie is the one unbought choice, so its 1000 is the whole sum.
  EXPECT_EQ(Text("UnsavedChangesAlertPanel"), "Cost: 1000 <sprite=0>");

  // Discarding reverts the preview and finishes the tab change.
  Tap("RevertButtonTabChange");
  EXPECT_FALSE(Shown("UnsavedChangesAlert"));
  EXPECT_EQ(Necks().SelectedNeckwear->GetItemName(), "");
  EXPECT_FALSE(Shown("PreviewNeckwear"));
  EXPECT_EQ(Shop().tabNum, 1);
  EXPECT_GT(hatPage.SiblingIndex(), neckPage.SiblingIndex());

  // Keep shopping leaves the selection and the tab as they are.
  Tap("Item_santahat");
  Tap("NeckwearTabButton");
  // Unlike the revert button, this one closes the alert without carrying out the waiting tab
  // change.
  Tap("KeepShoppingButton");
  EXPECT_FALSE(Shown("UnsavedChangesAlert"));
  EXPECT_EQ(Hats().SelectedHat->GetItemName(), "santahat");
  EXPECT_EQ(Shop().tabNum, 1);
}

TEST_F(ShopTest, CoveringHatsHideThePreviewEar) {
  OpenShop();
  struct Case {
    const char* hat;
    bool ear;
  };
  // The first six rows alternate between hats that cover the ear and hats that do not, so the ear
  // has to switch on every step. The last row takes the hat off, which hides the hat picture and
  // leaves the ear visible.
  for (const Case& c : {Case{"witchhat", false}, Case{"topHat_red", true}, Case{"pumpkinhead", false},
                        Case{"partyHat_pinkGreen", true}, Case{"snowmanhead", false}, Case{"cap_blue", true},
                        Case{"santahat", true}, Case{"", true}}) {
    Hats().PreviewHat(c.hat);
    EXPECT_EQ(Obj("CatPreviewEar").activeSelf(), c.ear) << c.hat;
    EXPECT_EQ(Obj("PreviewHat").activeSelf(), *c.hat != '\0') << c.hat;
  }
  // Neckwear never touches the ear.
  Hats().PreviewHat("pumpkinhead");
  Necks().PreviewNeckwear("fishnecklace_gold");
  EXPECT_FALSE(Obj("CatPreviewEar").activeSelf());
  EXPECT_TRUE(Obj("PreviewNeckwear").activeSelf());
}

TEST_F(ShopTest, OpeningThePanelPreviewsTheSavedOutfitOnTheCat) {
  Wear("topHat_red", "bowtie_red");
  OpenShop();
  Step();
  auto* hat = Obj("PreviewHat").Get<engine::Image>();
  ASSERT_TRUE(Shown("PreviewHat"));
  EXPECT_EQ(hat->spriteName(), "Hat_topHat_red");
  EXPECT_EQ(Obj("PreviewNeckwear").Get<engine::Image>()->spriteName(), "Neck_bowtie_red");
  // The picture sits on the cat's hat anchor by its own pivot, twice the run size.
  const engine::Sprite* sprite = hat->GetSprite();
  ASSERT_NE(sprite, nullptr);
  auto* rt = Obj("PreviewHat").Get<engine::RectTransform>();
  // The pivot is copied from the sprite, since the anchor position is meant for that point of the
  // picture and not for its centre.
  EXPECT_EQ(rt->pivot, sprite->pivot);
  // Units are doubled and then scaled by 160: a sprite half a unit wide gives 0.5 * 2 * 160 = 160.
  EXPECT_FLOAT_EQ(rt->sizeDelta.x, sprite->SizeInUnits().x * 2.0f * 160.0f);
  EXPECT_TRUE(Shown("Item_topHat_redPawPrint"));
  EXPECT_FALSE(Shown("Item_nonePawPrint"));
}

TEST_F(ShopTest, ExactlyTheSelectedPawPrintShows) {
  OpenShop();
  // One print shows before any choice is made, because wearing nothing is an entry of its own with
  // its own print.
  EXPECT_EQ(VisiblePawPrints(), 1);
  // Goes through the empty choice and comes back to the first hat, so a print left on from an
  // earlier selection would raise the count to 2.
  for (const char* hat : {"cap_blue", "", "snowmanhead", "cap_blue"}) {
    Hats().PreviewHat(hat);
    EXPECT_EQ(VisiblePawPrints(), 1) << hat;
    EXPECT_TRUE(Hats().SelectedHat->GetUIPawPrint()->activeInHierarchy()) << hat;
  }
}

TEST_F(ShopTest, AnUnknownIdentifierKeepsTheSelection) {
  OpenShop();
  Hats().PreviewHat("witchhat");
  // An unknown name is ignored as a whole and not taken for "no hat": the picture, the hidden ear
  // and the paw print all stay with the witch hat.
  Hats().PreviewHat("crown_of_thorns");
  EXPECT_EQ(Hats().SelectedHat->GetItemName(), "witchhat");
  EXPECT_TRUE(Shown("PreviewHat"));
  EXPECT_FALSE(Shown("CatPreviewEar"));
  EXPECT_TRUE(Shown("Item_witchhatPawPrint"));
  Necks().PreviewNeckwear("collar_orange");
  Necks().PreviewNeckwear("hat_as_necklace");
  EXPECT_EQ(Necks().SelectedNeckwear->GetItemName(), "collar_orange");
}

TEST_F(ShopTest, ReStartRebuildsFromTheRecordAndKeepsTheFrontTab) {
  OpenShop();
  Tap("NeckwearTabButton");
  // Changes the record directly, past the controllers, so the unlock seen below has to come from
  // ReStart reading it again.
  Data().LockUnlockCollectible("collar_green", true);
  Shop().ReStart();
  // Entry 2 has to be the green collar, so this line depends on the order of the neckwear list.
  EXPECT_TRUE(Necks().neckwearArray[2].GetUnlocked());
  EXPECT_TRUE(Shown("Item_collar_greenOwned"));
  // Rebuilding does not send the player back to the hats: the tab number and the page order both
  // survive.
  EXPECT_EQ(Shop().tabNum, 2);
  EXPECT_GT(Obj("NeckTabPanel").SiblingIndex(), Obj("HatTabPanel").SiblingIndex());
}

}  // namespace
