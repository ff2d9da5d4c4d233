// The house-ad service through the real app loop: loading on the unscaled
// clock, showing over the game (input withheld, music ducked), skipping with
// a tap, the modes, and stale or repeated shows.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/ads/HouseAdCard.h"
#include "engine/ads/HouseAdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/CommandLine.h"
#include "engine/input/Input.h"
#include "tests/support/SceneFixture.h"

namespace {

using engine::ads::AdMode;
using engine::ads::ShowResult;

class HouseAdServiceTest : public testsupport::SceneFixture {
 protected:
  HouseAdServiceTest() { Build("Empty", [](engine::Scene&) {}); }

  engine::ads::HouseAdService& ads() { return app().ads(); }
  // Frames of 1/60 s until `seconds` of unscaled time have passed.
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds * 60.0f + 0.5f)); }
  // Shows the placement's content and records the results it reports.
  void ShowNow(const std::string& placement) {
    ads().Show(ads().GetPlacementContent(placement), [this](ShowResult r) { results.push_back(r); });
  }
  void Tap(engine::Vec2 at) {
    app().input().PressFinger(7, at);
    Step();
    app().input().ReleaseFinger(7);
    Step();
  }
  static engine::Vec2 Centre(engine::Rect r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

  std::vector<ShowResult> results;
};

TEST_F(HouseAdServiceTest, PlacementsLoadAfterInitializeOnTheUnscaledClock) {
  ads().AddPlacement("video");
  EXPECT_FALSE(ads().IsReady("video"));
  EXPECT_FALSE(ads().GetPlacementContent("video")->IsShowAdPlacementContent());
  StepSeconds(5);
  EXPECT_FALSE(ads().IsReady("video")) << "nothing loads before Initialize";

  ads().Initialize("game-1", true);
  ctx().time.SetTimeScale(0.0f);  // the game paused: loading goes on
  const float load = ads().timing().loadSeconds;
  StepSeconds(load - 0.1f);
  EXPECT_FALSE(ads().IsReady("video"));
  StepSeconds(0.2f);
  EXPECT_TRUE(ads().IsReady("video"));
  EXPECT_TRUE(ads().GetPlacementContent("video")->IsShowAdPlacementContent());
  EXPECT_EQ(ads().GetPlacementContent("video")->placementId(), "video");

  // A placement first asked about now loads from now on.
  EXPECT_FALSE(ads().IsReady("other"));
  StepSeconds(load + 0.1f);
  EXPECT_TRUE(ads().IsReady("other"));

  // A repeated initialization is absorbed.
  ads().Initialize("game-2", false);
  EXPECT_EQ(ads().gameId(), "game-1");
  EXPECT_TRUE(ads().testMode());
  EXPECT_TRUE(ads().IsReady("video"));
}

TEST_F(HouseAdServiceTest, AFinishedVideoCoversTheGameThenReloads) {
  ads().AddPlacement("video");
  ads().Initialize("g", false);
  StepSeconds(ads().timing().loadSeconds + 0.1f);
  ASSERT_TRUE(ads().IsReady("video"));
  engine::AudioSystem& audio = *ctx().audio;
  audio.SetGroupGain(engine::AudioGroup::kMusic, 0.8f);

  ShowNow("video");
  EXPECT_TRUE(ads().showing());
  EXPECT_TRUE(results.empty()) << "the result never comes inside Show";
  EXPECT_FALSE(ads().IsReady("video"));
  EXPECT_LT(audio.groupGain(engine::AudioGroup::kMusic), 0.8f);
  EXPECT_EQ(ads().showCount("video"), 1);

  // A finger on the game while the video plays reaches nothing.
  app().input().PressFinger(3, {100, 100});
  Step();
  EXPECT_EQ(app().input().touchCount(), 1);
  EXPECT_EQ(ctx().input->touchCount(), 0);

  ctx().time.SetTimeScale(0.0f);
  StepSeconds(ads().timing().videoSeconds - 0.2f);
  EXPECT_TRUE(ads().showing());
  StepSeconds(0.4f);
  ctx().time.SetTimeScale(1.0f);
  ASSERT_EQ(results, std::vector<ShowResult>{ShowResult::kFinished});
  EXPECT_FALSE(ads().showing());
  EXPECT_FLOAT_EQ(audio.groupGain(engine::AudioGroup::kMusic), 0.8f);

  // The finger from the video stays away from the game until it lifts.
  Step();
  EXPECT_EQ(ctx().input->touchCount(), 0);
  app().input().ReleaseFinger(3);
  Step(2);
  app().input().PressFinger(4, {100, 100});
  Step();
  EXPECT_EQ(ctx().input->touchCount(), 1);
  app().input().ReleaseFinger(4);
  Step(2);

  // The placement loads again after the show.
  EXPECT_FALSE(ads().IsReady("video"));
  StepSeconds(ads().timing().loadSeconds + 0.1f);
  EXPECT_TRUE(ads().IsReady("video"));
}

TEST_F(HouseAdServiceTest, TheSkipButtonAppearsLateAndSkipsOnATap) {
  ads().Initialize("g", false);
  (void)ads().IsReady("rewarded");
  StepSeconds(ads().timing().loadSeconds + 0.1f);
  ShowNow("rewarded");
  EXPECT_FALSE(ads().SkipButton().has_value());
  const engine::Vec2 skipAt = Centre(engine::ads::HouseAdCard::SkipRect({1280, 720}));
  Tap(skipAt);  // too early: the button is not there yet
  EXPECT_TRUE(ads().showing());

  StepSeconds(ads().timing().skippableAfter);
  const std::optional<engine::Rect> skip = ads().SkipButton();
  ASSERT_TRUE(skip.has_value());
  EXPECT_TRUE(skip->Contains(skipAt));
  Tap({skip->x - 50, skip->y - 50});  // beside the button
  EXPECT_TRUE(ads().showing());
  Tap(Centre(*skip));
  EXPECT_FALSE(ads().showing());
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::kSkipped});
}

TEST_F(HouseAdServiceTest, ModesOffFailAndQuick) {
  ads().AddPlacement("video");
  ads().Initialize("g", false);

  ads().SetMode(AdMode::kOff);
  StepSeconds(10);
  EXPECT_FALSE(ads().IsReady("video"));

  ads().SetMode(AdMode::kFail);
  StepSeconds(ads().timing().loadSeconds + 0.1f);
  ASSERT_TRUE(ads().IsReady("video"));
  ShowNow("video");
  EXPECT_FALSE(ads().showing());
  EXPECT_TRUE(results.empty());
  Step();
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::kFailed});
  EXPECT_EQ(ads().showCount("video"), 0);

  results.clear();
  ads().SetMode(AdMode::kQuick);
  StepSeconds(ads().timing().loadSeconds + 0.1f);
  ASSERT_TRUE(ads().IsReady("video"));
  ShowNow("video");
  EXPECT_TRUE(ads().showing());
  StepSeconds(1.1f);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::kFinished});
}

TEST_F(HouseAdServiceTest, StaleUnreadyAndOverlappingShowsFail) {
  ads().Initialize("g", false);
  (void)ads().IsReady("a");
  (void)ads().IsReady("b");
  // Content taken before the placement loaded is not show-able.
  auto early = ads().GetPlacementContent("a");
  StepSeconds(ads().timing().loadSeconds + 0.1f);
  ads().Show(early, [this](ShowResult r) { results.push_back(r); });
  auto content = ads().GetPlacementContent("a");
  ads().Show(content, [this](ShowResult r) { results.push_back(r); });
  ASSERT_TRUE(ads().showing());
  ShowNow("b");  // a second video while one shows
  ads().Show(nullptr, [this](ShowResult r) { results.push_back(r); });
  Step();
  EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::kFailed, ShowResult::kFailed, ShowResult::kFailed}));
  EXPECT_EQ(ads().showingPlacement(), "a");
  EXPECT_TRUE(ads().IsReady("b")) << "a refused show leaves the other placement loaded";
}

TEST(HouseAdFlagTest, AdsFlagTakesTheFourModes) {
  for (const auto& [text, mode] : std::vector<std::pair<const char*, AdMode>>{
           {"normal", AdMode::kNormal}, {"off", AdMode::kOff}, {"fail", AdMode::kFail}, {"quick", AdMode::kQuick}}) {
    engine::AppOptions options;
    engine::CommandLine cli;
    engine::AddAppFlags(cli, options);
    const char* argv[] = {"lunadrift", "--ads", text};
    ASSERT_TRUE(cli.Parse(3, argv)) << text;
    EXPECT_EQ(options.adsMode, mode) << text;
  }
  engine::AppOptions options;
  engine::CommandLine cli;
  engine::AddAppFlags(cli, options);
  const char* argv[] = {"lunadrift", "--ads", "sometimes"};
  EXPECT_FALSE(cli.Parse(3, argv));
}

}  // namespace
