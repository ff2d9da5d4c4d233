// One player's visit, all by taps: claim the gift, buy and wear a hat and a
// necklace, set the volumes, run wearing them, come back, and find all of it
// in the store file a restarted game reads.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Slider.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

class MenuJourneyTest : public menutest::MenuFixture {};

TEST_F(MenuJourneyTest, OutfitVolumesAndGiftReachTheRunAndSurviveARestart) {
  LoadMenu();
  Tap("AboutButton");
  Tap("ClaimButton");
  Tap("RewardResultOk");
  Tap("AboutDone");
  Data().AddTotalCollectibles(750);  // treats from earlier runs
  LoadMenu();
  ASSERT_EQ(Text("CollectiblesPill"), "<sprite=0> 1000");

  Tap("ShopButton");
  Tap("Item_topHat_red");
  Tap("SaveButton");
  Tap("NeckwearTabButton");
  Tap("Item_collar_orange");
  Tap("SaveButton");
  Tap("CloseShopButton");
  ASSERT_FALSE(Shown("CustomizationPanel"));
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 0");

  Tap("SettingsButton");
  Obj("MusicSlider").Get<engine::Slider>()->SetValue(0.25f);
  Obj("EffectsSlider").Get<engine::Slider>()->SetValue(0.75f);
  Tap("SettingsDone");

  Tap("PlayButton");
  ASSERT_EQ(scenes().currentSceneName(), "MainScene");
  Step();
  EXPECT_TRUE(Shown("CatHat"));
  EXPECT_EQ(Obj("CatHat").Get<engine::SpriteRenderer>()->sprite->name, "Hat_topHat_red");
  EXPECT_TRUE(Shown("CatNeckwear"));
  EXPECT_EQ(Obj("CatNeckwear").Get<engine::SpriteRenderer>()->sprite->name, "Neck_collar_orange");
  EXPECT_FLOAT_EQ(Obj("MUSIC").Get<engine::AudioSource>()->volume(), 0.2f);

  ASSERT_TRUE(Click("MenuButton"));
  ASSERT_TRUE(Click("LeaveButton"));
  Step(2);
  ASSERT_EQ(scenes().currentSceneName(), "MainMenu");
  EXPECT_EQ(Find("MUSIC"), nullptr);
  EXPECT_TRUE(Obj("MenuCatHat").activeSelf());

  // What a restarted game reads from the data folder.
  ctx().store->Save();
  engine::PreferenceStore reopened;
  ASSERT_TRUE(reopened.Open(dataDir().string()));
  engine::EngineContext fresh;
  fresh.store = &reopened;
  engine::Scene check(fresh, "Check", 0);
  auto& record = check.CreateObject("Data").Add<game::DataController>();
  EXPECT_EQ(record.GetHat(), "topHat_red");
  EXPECT_EQ(record.GetNeckwear(), "collar_orange");
  EXPECT_TRUE(record.GetTopHatRedUnlocked());
  EXPECT_TRUE(record.GetCollarOrangeUnlocked());
  EXPECT_EQ(record.GetTotalCollectibles(), 0);
  EXPECT_TRUE(record.GetAboutReward());
  EXPECT_FLOAT_EQ(record.GetMusicVolume(), 0.2f);
  EXPECT_FLOAT_EQ(record.GetSFXVolume(), 0.8f);
  EXPECT_EQ(record.GetTermsAgree(), 1);
}

}  // namespace
