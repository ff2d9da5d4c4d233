/*
 * Runs a rewarded video from button press to payout. Start binds the button, Update shows it by
 * readiness, ShowAd passes the service a callback, and HandleShowResult pays and reports the
 * outcome. Subclasses supply only their partner lookup and the balance refresh.
 */
#include "game/ads/RewardedTreatButton.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/Config.h"
#include "game/data/DataController.h"

namespace game {

// Fills `out` as a whole on true and leaves it untouched on false. The longer the message, the
// smaller its font size.
bool RewardTextFor(engine::ads::ShowResult result, int adsReward, RewardWindowText& out) {
  switch (result) {
    case engine::ads::ShowResult::kFailed:
      out = {"Video Failed to Play",
             std::string("We're sorry! The video failed to play. If this issue persists, please contact us at ") +
                 config::kSupportEmail + ".",
             32.0f};
      return true;
    case engine::ads::ShowResult::kSkipped:
      out = {"Video Skipped", "Sorry, you must complete the video to receive your reward.", 34.0f};
      return true;
    case engine::ads::ShowResult::kFinished:
      out = {"Congratulations", "You have earned:\n" + std::to_string(adsReward) + " <sprite=0>", 38.0f};
      return true;
  }
  // Reached only by a value that matches none of the cases above.
  return false;
}

// Each pointer is optional; a missing one skips just its own part.
void ShowRewardWindow(engine::SceneObject* window, engine::Label* header, engine::Label* body,
                      const RewardWindowText& text) {
  if (window) window->SetActive(true);
  if (header) header->SetText(text.header);
  if (body) {
    body->SetText(text.body);
    body->fontSize = text.fontSize;
  }
}

void RewardedTreatButton::Start() {
  dataControllerScript = Get<DataController>();
  // Comes after the DataController lookup, so an override can already use dataControllerScript.
  FindPartners();
  // The listener holds a Ref instead of a bare `this`, and does nothing once the component is
  // gone.
  if (adButton) adButton->AddListener([self = engine::Ref<RewardedTreatButton>(this)] {
    if (RewardedTreatButton* b = self.get()) b->ShowAd();
  });
}

void RewardedTreatButton::Update() {
  if (!adButton) return;
  const engine::ads::AdService* ads = Engine().ads;
  // Switches the button's object, not this component's, so a hidden button can be shown again when
  // the placement becomes ready.
  adButton->Object().SetActive(ads && ads->IsReady(placementId));
}

void RewardedTreatButton::ShowAd() {
  engine::ads::AdService* ads = Engine().ads;
  if (!ads) return;
  // The callback comes on a later frame; the menu may be gone by then.
  ads->Show(ads->GetPlacementContent(placementId),
            [self = engine::Ref<RewardedTreatButton>(this)](engine::ads::ShowResult r) {
              if (RewardedTreatButton* b = self.get()) b->HandleShowResult(r);
            });
}

void RewardedTreatButton::HandleShowResult(engine::ads::ShowResult result) {
  // Without a record the amount is 0, so the text does not promise treats that cannot be added
  // below.
  const int reward = dataControllerScript ? dataControllerScript->adsReward : 0;
  RewardWindowText text;
  if (!RewardTextFor(result, reward, text)) return;
  if (result == engine::ads::ShowResult::kFinished && dataControllerScript) {
    dataControllerScript->AddTotalCollectibles(dataControllerScript->adsReward);
    // Must follow the add, or the label would show the balance without the reward.
    RefreshBalance();
  }
  ShowRewardWindow(rewardWindow, rewardWindowHeader, rewardWindowBody, text);
  if (result == engine::ads::ShowResult::kFinished && dataControllerScript) dataControllerScript->ResetPlayTime();
  // Hides the button at once; the next Update decides by readiness again.
  if (result == engine::ads::ShowResult::kFailed && adButton) adButton->Object().SetActive(false);
}

}  // namespace game
