/*
 * Shows an interstitial once enough play time has built up, polling in a task so that the game
 * runs on while the placement loads.
 */
#include "game/ads/AdsPlacement.h"

#include "engine/ads/AdService.h"
#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"
#include "game/run/GameController.h"

namespace game {

void AdsPlacement::Awake() { dataControllerScript = Get<DataController>(); }

void AdsPlacement::ShowAd() { StartTask(ShowAdWhenReady()); }

engine::Task AdsPlacement::ShowAdWhenReady() {
  DataController* data = dataControllerScript;
  // Play time equal to adTimeout is not enough.
  if (!data || !(data->GetPlayTime() > data->adTimeout)) co_return;
  engine::ads::AdService* ads = Engine().ads;
  // Without a service nothing can become ready: wait like a placement that never loads.
  while (!ads || !ads->IsReady(placementId)) {
    co_await engine::Seconds(kPollSeconds);
    // Read again after each wait, since the service may have appeared or gone meanwhile.
    ads = Engine().ads;
  }
  const auto content = ads->GetPlacementContent(placementId);
  // Leaving here keeps the play time, so the next call passes the time test again.
  if (!content || !content->IsShowAdPlacementContent()) co_return;
  ads->Show(content);
  data->ResetPlayTime();
  if (GameController* gc = GameController::instance.get()) gc->ResetPlayTime();
}

}  // namespace game
