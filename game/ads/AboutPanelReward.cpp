/*
 * Pays a one-time gift and keeps the panels in step with it. The balance and the claimed flag live
 * in DataController; LoadUIElements redraws the counter.
 */
#include "game/ads/AboutPanelReward.h"

#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"
#include "game/ui/LoadUIElements.h"

namespace game {

void AboutPanelReward::Awake() {
  dataControllerScript = Get<DataController>();
  loadUIElementsScript = Get<LoadUIElements>();
}

void AboutPanelReward::RequiredFields(engine::FieldCheck& check) const {
  check.Require(rewardPanel, "rewardPanel");
  check.Require(rewardResultWindow, "rewardResultWindow");
  check.Require(dataControllerScript, "dataControllerScript (DataController on the same object)");
  check.Require(loadUIElementsScript, "loadUIElementsScript (LoadUIElements on the same object)");
}

// Works in both directions, but only when called: ClaimReward leaves rewardPanel alone, so a
// changed flag reaches the panel on the next call.
void AboutPanelReward::ShowHideRewardPanel() { rewardPanel->SetActive(!dataControllerScript->GetAboutReward()); }

void AboutPanelReward::ClaimReward() {
  dataControllerScript->AddTotalCollectibles(kGift);
  // Follows the add, so the counter shows the balance with the gift.
  loadUIElementsScript->UpdateCollectiblesText();
  dataControllerScript->SetAboutReward(true);
  rewardResultWindow->SetActive(true);
}

}  // namespace game
