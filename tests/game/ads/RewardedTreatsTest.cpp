// Rewarded treat videos from the menu and the shop, and the about gift.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdService.h"
#include "game/Config.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

using engine::ads::ShowResult;

// A test double of the platform's advertising service: ready when told, and
// the result of a shown video delivered when the test says so (always after
// Show returned, as the real service does).
class FakeAdService final : public engine::ads::AdService {
 public:
  class Content final : public engine::ads::PlacementContent {
   public:
    explicit Content(std::string id) : id_(std::move(id)) {}
    const std::string& placementId() const override { return id_; }
    bool IsShowAdPlacementContent() const override { return true; }

   private:
    std::string id_;
  };

  void Initialize(const std::string&, bool) override {}
  // Ready for this one placement id only; a caller asking for another is told no even while the
  // flag is set.
  bool IsReady(const std::string& placementId) const override { return ready && placementId == "rewardedVideo"; }
  std::shared_ptr<engine::ads::PlacementContent> GetPlacementContent(const std::string& placementId) override {
    return std::make_shared<Content>(placementId);
  }
  // Keeps the callback instead of calling it, so the video counts as showing until Finish. There
  // is one slot: a second Show before Finish replaces the first callback, though both ids stay in
  // the record.
  void Show(const std::shared_ptr<engine::ads::PlacementContent>& content,
            std::function<void(ShowResult)> onResult) override {
    shown.push_back(content->placementId());
    pending = std::move(onResult);
  }
  bool showing() const override { return static_cast<bool>(pending); }

  void Finish(ShowResult result) {
    // The callback is taken out and the slot emptied before the call, so showing() is already
    // false inside it and a Show made from it keeps its own callback. The explicit null is needed
    // because a moved-from std::function has an unspecified value. Without a pending video this
    // does nothing.
    auto callback = std::move(pending);
    pending = nullptr;
    if (callback) callback(result);
  }

  bool ready = true;
  std::vector<std::string> shown;
  std::function<void(ShowResult)> pending;
};

class RewardedTreatsTest : public menutest::MenuFixture {
 protected:
  RewardedTreatsTest() { ctx().ads = &ads; }
  // The service is a member, destroyed before the base fixture, so the context must drop its
  // pointer here, before the base is torn down.
  ~RewardedTreatsTest() override { ctx().ads = nullptr; }

  // Plays a menu video to the given end, with some play time on the clock.
  void WatchFromMenu(ShowResult result) {
    LoadMenu();
    // A non-zero clock tells a reset from no change: 120 becomes 0 after a finished video and
    // stays 120 after a skipped one.
    Data().AddToPlayTime(120.0f);
    ASSERT_TRUE(Shown("AdsButton"));
    Tap("AdsButton");
    // The record is never cleared, so this count holds only for the first video of a test.
    ASSERT_EQ(ads.shown.size(), 1u);
    EXPECT_EQ(ads.shown[0], "rewardedVideo");
    ads.Finish(result);
    Step();
  }
  float BodySize() { return Obj("RewardWindowBody").Get<engine::Label>()->fontSize; }

  FakeAdService ads;
};

TEST_F(RewardedTreatsTest, WithoutAServiceOrAReadyVideoTheButtonsStayHidden) {
  ctx().ads = nullptr;
  LoadMenu();
  EXPECT_FALSE(Shown("AdsButton"));
  ctx().ads = &ads;
  ads.ready = false;
  LoadMenu();
  EXPECT_FALSE(Shown("AdsButton"));
  // No reload here: the open menu must notice readiness by itself within one frame.
  ads.ready = true;
  Step();
  EXPECT_TRUE(Shown("AdsButton"));
}

TEST_F(RewardedTreatsTest, AFinishedVideoAddsTheRewardAndResetsPlayTime) {
  WatchFromMenu(ShowResult::kFinished);
  EXPECT_EQ(Data().GetTotalCollectibles(), 100);
  EXPECT_EQ(Data().GetPlayTime(), 0.0f);
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 100");
  EXPECT_TRUE(Shown("RewardWindow"));
  EXPECT_EQ(Text("RewardWindowHeader"), "Congratulations");
  EXPECT_EQ(Text("RewardWindowBody"), "You have earned:\n100 <sprite=0>");
  EXPECT_FLOAT_EQ(BodySize(), 38.0f);
  // Kept after a restart.
  LoadMenu();
  EXPECT_EQ(Data().GetTotalCollectibles(), 100);
}

TEST_F(RewardedTreatsTest, TheRewardIsTheConfiguredAmount) {
  LoadMenu();
  // Differs from the 100 paid when the amount is left alone, so a reward fixed in the code would
  // fail here.
  Data().adsReward = 40;
  Tap("AdsButton");
  ads.Finish(ShowResult::kFinished);
  EXPECT_EQ(Data().GetTotalCollectibles(), 40);
  EXPECT_EQ(Text("RewardWindowBody"), "You have earned:\n40 <sprite=0>");
}

TEST_F(RewardedTreatsTest, ASkippedVideoChangesNothing) {
  WatchFromMenu(ShowResult::kSkipped);
  EXPECT_EQ(Data().GetTotalCollectibles(), 0);
  EXPECT_EQ(Data().GetPlayTime(), 120.0f);
  EXPECT_EQ(Text("RewardWindowHeader"), "Video Skipped");
  EXPECT_EQ(Text("RewardWindowBody"), "Sorry, you must complete the video to receive your reward.");
  EXPECT_FLOAT_EQ(BodySize(), 34.0f);
}

TEST_F(RewardedTreatsTest, AFailedVideoApologisesAndHidesTheButtonUntilReady) {
  LoadMenu();
  Tap("AdsButton");
  // Cleared before the result arrives, and no frame is stepped between Finish and the next check,
  // so the result callback itself has to hide the button.
  ads.ready = false;
  ads.Finish(ShowResult::kFailed);
  EXPECT_FALSE(Obj("AdsButton").activeSelf());
  EXPECT_EQ(Data().GetTotalCollectibles(), 0);
  EXPECT_EQ(Text("RewardWindowHeader"), "Video Failed to Play");
  EXPECT_EQ(Text("RewardWindowBody"),
            std::string("We're sorry! The video failed to play. If this issue persists, please contact us at ") +
                game::config::kSupportEmail + ".");
  EXPECT_FLOAT_EQ(BodySize(), 32.0f);
  Step();
  EXPECT_FALSE(Shown("AdsButton"));
  ads.ready = true;
  Step();
  EXPECT_TRUE(Shown("AdsButton"));
}

TEST_F(RewardedTreatsTest, TheShopVideoRefreshesOnlyTheShopBalance) {
  LoadMenu();
  Tap("ShopButton");
  ASSERT_TRUE(Shown("ShopAdsButton"));
  Tap("ShopAdsButton");
  ads.Finish(ShowResult::kFinished);
  Step();
  EXPECT_EQ(Data().GetTotalCollectibles(), 100);
  EXPECT_EQ(Text("ShopCollectibles"), "<sprite=0> 100");
  // The balance is 100 by now, but the menu's own label still reads 0 because this path updates
  // just the shop's text.
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 0");
  // The window shows over the shop.
  EXPECT_TRUE(Shown("RewardWindow"));
  EXPECT_TRUE(DrawnInFront("RewardWindow", "CustomizationPanel"));
}

TEST_F(RewardedTreatsTest, AResultAfterTheMenuIsGoneIsIgnored) {
  LoadMenu();
  Tap("AdsButton");
  // The scene changes while the callback is still pending, so Finish below delivers a result whose
  // menu has been unloaded.
  Load("MainScene");
  Step();
  ads.Finish(ShowResult::kFinished);  // no menu to reward: nothing happens, nothing breaks
  LoadMenu();
  EXPECT_EQ(Data().GetTotalCollectibles(), 0);
}

TEST_F(RewardedTreatsTest, TheAboutGiftIsGivenOnce) {
  LoadMenu();
  Tap("AboutButton");
  ASSERT_TRUE(Shown("RewardPanel"));
  Tap("ClaimButton");
  EXPECT_EQ(Data().GetTotalCollectibles(), 250);
  EXPECT_TRUE(Data().GetAboutReward());
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 250");
  EXPECT_TRUE(Shown("RewardResultWindow"));
  EXPECT_FALSE(Shown("RewardPanel"));
  Tap("RewardResultOk");
  Tap("AboutDone");

  // After a restart the offer stays hidden and the balance stays.
  LoadMenu();
  Tap("AboutButton");
  EXPECT_TRUE(Shown("AboutPanel"));
  // The stored flag holds back just the gift; the about panel itself still opens, which shows the
  // tap worked.
  EXPECT_FALSE(Shown("RewardPanel"));
  EXPECT_EQ(Data().GetTotalCollectibles(), 250);
}

}  // namespace
