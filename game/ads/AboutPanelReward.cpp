#include "game/ads/AboutPanelReward.h"

#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"
#include "game/ui/LoadUIElements.h"

namespace game {

void AboutPanelReward::Start() {
  dataControllerScript = Get<DataController>();
  loadUIElementsScript = Get<LoadUIElements>();
}

void AboutPanelReward::ShowHideRewardPanel() {
  if (rewardPanel && dataControllerScript) rewardPanel->SetActive(!dataControllerScript->GetAboutReward());
}

void AboutPanelReward::ClaimReward() {
  if (!dataControllerScript) return;
  dataControllerScript->AddTotalCollectibles(kGift);
  if (loadUIElementsScript) loadUIElementsScript->UpdateCollectiblesText();
  dataControllerScript->SetAboutReward(true);
  if (rewardResultWindow) rewardResultWindow->SetActive(true);
}

}  // namespace game
