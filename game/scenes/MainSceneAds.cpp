// "MainScene", advertising: the service start-up and the interstitial on the
// player-data object, and the run continuation (AdsRewardedResumeGame on the
// run controller's object) wired to the offer's watch button and the end
// panel's alert text. Finds the objects BuildMainScene made by name.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "game/Config.h"
#include "game/ads/AdsInitialize.h"
#include "game/ads/AdsPlacement.h"
#include "game/ads/AdsRewardedResumeGame.h"
#include "game/scenes/Scenes.h"

namespace game::scenes {

void BuildMainSceneAds(engine::Scene& scene) {
  engine::SceneObject* data = scene.Find("DataController");
  engine::SceneObject* control = scene.Find("GameController");
  engine::SceneObject* panel = scene.Find("PlayAdPanel");
  engine::SceneObject* watchObject = scene.Find("WatchAdButton");
  engine::Button* watch = watchObject ? watchObject->Get<engine::Button>() : nullptr;
  engine::SceneObject* cat = scene.Find("Cat");
  engine::SceneObject* alert = scene.Find("AlertText");
  if (!data || !control || !panel || !watch || !alert) {
    engine::LogWarning("MainScene: the advertising objects cannot be wired (an object is missing)");
    return;
  }

  auto& init = data->Add<AdsInitialize>();
  init.testMode = config::kAdsTestMode;
  data->Add<AdsPlacement>();

  auto& resume = control->Add<AdsRewardedResumeGame>();
  resume.showAdButton = watch;
  resume.playAdPanel = panel;
  resume.catObject = cat;
  resume.dataControllerObj = data;
  resume.alertTextObj = alert;
}

}  // namespace game::scenes
