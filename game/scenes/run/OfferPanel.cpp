// The continuation offer: the run's results so far, the watch button, and
// the time left as a shrinking bar and in words. The run continuation
// (MainSceneAds.cpp) binds the watch button and shows the panel.
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/CountdownHider.h"
#include "game/ads/OfferCountdown.h"
#include "game/run/GameController.h"
#include "game/scenes/run/RunPanels.h"

namespace game::scenes::run {

void BuildOfferPanel(RunBuild& r) {
  GameController& gc = *r.gc;
  const kit::Window w = r.ui.MakeWindow(*r.canvas, "PlayAdPanel", RunLayer::kOffer, 980);
  w.box->SetName("AdBox");
  r.ui.Title(*w.box, "AdTitle", "Keep running?", 84.0f);
  gc.adPanelScoreText = &r.ui.Title(*w.box, "AdScore", "", 56.0f);
  gc.adPanelScoreText->bold = false;
  gc.adPanelHighScoreText = &r.ui.Body(*w.box, "AdHighScore", "", 48.0f);
  gc.adPanelCollectiblesText = &r.ui.Body(*w.box, "AdTreats", "", 56.0f);
  r.ui.Button(r.ui.Buttons(*w.box, "WatchAdRow"), "WatchAdButton", "Watch a video", nullptr, {.size = {640, 140}});

  constexpr float kBarWidth = 620.0f;
  engine::SceneObject& bar = r.ui.Buttons(*w.box, "CountdownRow");
  engine::SceneObject& track = kit::Panel(bar, "CountdownTrack", {kBarWidth, 18}, {}, kit::kShade, 9.0f);
  engine::SceneObject& fill = kit::Panel(track, "CountdownFill", {kBarWidth, 18}, {}, kit::kGold, 9.0f);
  auto* fillRect = fill.Get<engine::RectTransform>();
  fillRect->SetAnchored({0.0f, 0.5f}, {kBarWidth, 18}, {});
  engine::Label& left = r.ui.Body(*w.box, "CountdownText", "Offer ends in 5", 40.0f);

  auto& hider = w.overlay->Add<CountdownHider>();
  auto& countdown = left.Object().Add<OfferCountdown>();
  countdown.hider = &hider;
  countdown.label = &left;
  countdown.bar = fillRect;
  countdown.fullWidth = kBarWidth;
}

}  // namespace game::scenes::run
