#include "game/ads/AdsButtonCustomizationPanel.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/ads/AdsButton.h"
#include "game/data/DataController.h"
#include "game/outfits/CustomizeMenusController.h"

namespace game {

void AdsButtonCustomizationPanel::Start() {
  dataControllerScript = Get<DataController>();
  customizeMenusScript = Get<CustomizeMenusController>();
  if (adButton) adButton->AddListener([self = engine::Ref<AdsButtonCustomizationPanel>(this)] {
    if (AdsButtonCustomizationPanel* b = self.get()) b->ShowAd();
  });
}

void AdsButtonCustomizationPanel::Update() {
  if (!adButton) return;
  const engine::ads::AdService* ads = Engine().ads;
  adButton->Object().SetActive(ads && ads->IsReady(placementId));
}

void AdsButtonCustomizationPanel::ShowAd() {
  engine::ads::AdService* ads = Engine().ads;
  if (!ads) return;
  ads->Show(ads->GetPlacementContent(placementId),
            [self = engine::Ref<AdsButtonCustomizationPanel>(this)](engine::ads::ShowResult r) {
              if (AdsButtonCustomizationPanel* b = self.get()) b->HandleShowResult(r);
            });
}

void AdsButtonCustomizationPanel::HandleShowResult(engine::ads::ShowResult result) {
  const int reward = dataControllerScript ? dataControllerScript->adsReward : 0;
  RewardWindowText text;
  if (!RewardTextFor(result, reward, text)) return;
  if (result == engine::ads::ShowResult::kFinished && dataControllerScript) {
    dataControllerScript->AddTotalCollectibles(dataControllerScript->adsReward);
    if (customizeMenusScript) customizeMenusScript->UpdateCollectiblesText();
  }
  ShowRewardWindow(rewardWindow, rewardWindowHeader, rewardWindowBody, text);
  if (result == engine::ads::ShowResult::kFinished && dataControllerScript) dataControllerScript->ResetPlayTime();
  if (result == engine::ads::ShowResult::kFailed && adButton) adButton->Object().SetActive(false);
}

}  // namespace game
