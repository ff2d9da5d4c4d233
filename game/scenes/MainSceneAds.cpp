// "MainScene", advertising: the service start-up and the interstitial on the
// player-data object, and the run continuation: the watch button, the
// visible 5-second countdown and the timeout on the offer panel, the alert
// text on the end panel, and AdsRewardedResumeGame on the run controller's
// object. Finds the objects BuildMainScene made by name.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/Config.h"
#include "game/ads/AdsInitialize.h"
#include "game/ads/AdsPlacement.h"
#include "game/ads/AdsRewardedResumeGame.h"
#include "game/ads/CountdownHider.h"
#include "game/ads/OfferCountdown.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"

namespace game::scenes {

void BuildMainSceneAds(engine::Scene& scene) {
  engine::SceneObject* data = scene.Find("DataController");
  engine::SceneObject* control = scene.Find("GameController");
  engine::SceneObject* panel = scene.Find("PlayAdPanel");
  engine::SceneObject* box = scene.Find("AdBox");
  engine::SceneObject* cat = scene.Find("Cat");
  engine::SceneObject* alertHolder = scene.Find("EndBox");
  if (!alertHolder) alertHolder = scene.Find("HUD");
  if (!data || !control || !panel || !box || !alertHolder) {
    engine::LogWarning("MainScene: the advertising objects cannot be wired (an object is missing)");
    return;
  }

  auto& init = data->Add<AdsInitialize>();
  init.testMode = config::kAdsTestMode;
  data->Add<AdsPlacement>();

  // The offer: watch button, then the time left as a shrinking bar and in words.
  engine::Button& watch = kit::TextButton(*box, "WatchAdButton", "Watch a video", {640, 140}, {0, -150}, nullptr);
  constexpr float kBarWidth = 620.0f;
  engine::SceneObject& track = kit::Panel(*box, "CountdownTrack", {kBarWidth, 18}, {0, -262}, kit::kShade, 9.0f);
  engine::SceneObject& fill = kit::Panel(track, "CountdownFill", {kBarWidth, 18}, {}, kit::kGold, 9.0f);
  auto* fillRect = fill.Get<engine::RectTransform>();
  fillRect->SetAnchored({0.0f, 0.5f}, {kBarWidth, 18}, {});
  fillRect->pivot = {0.0f, 0.5f};
  engine::Label& left = kit::Text(*box, "CountdownText", "Offer ends in 5", 40.0f, {700, 60}, {0, -315});
  auto& hider = panel->Add<CountdownHider>();
  auto& countdown = left.Object().Add<OfferCountdown>();
  countdown.hider = &hider;
  countdown.label = &left;
  countdown.bar = fillRect;
  countdown.fullWidth = kBarWidth;

  // Why the run ended after a failed or skipped video, under the end panel's results.
  engine::Label& alert = kit::Text(*alertHolder, "AlertText", "", 34.0f, {900, 150}, {0, -112});
  alert.color = kit::kTerracotta;
  alert.Object().SetActive(false);

  auto& resume = control->Add<AdsRewardedResumeGame>();
  resume.showAdButton = &watch;
  resume.playAdPanel = panel;
  resume.catObject = cat;
  resume.dataControllerObj = data;
  resume.alertTextObj = &alert.Object();
}

}  // namespace game::scenes
