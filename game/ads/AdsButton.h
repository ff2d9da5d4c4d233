// AdsButton: the main menu's rewarded-video button. The button shows only
// while the "rewardedVideo" placement is ready; a finished video adds
// DataController::adsReward fish treats, refreshes the menu's counter and
// resets the play time toward the next interstitial. Every outcome is told in
// the reward window. Without an advertising service the button stays hidden.
//
// Lives on the menu's player-data object beside DataController and LoadUIElements.
#pragma once

#include <string>

#include "engine/ads/AdService.h"
#include "engine/core/Component.h"

namespace engine {
class Button;
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class DataController;
class LoadUIElements;

// The reward window's texts for an outcome of a rewarded treat video, shared
// by the menu's and the shop's buttons. Returns false for an outcome that has
// no text (nothing is shown then).
struct RewardWindowText {
  std::string header;
  std::string body;
  float fontSize = 0;
};
bool RewardTextFor(engine::ads::ShowResult result, int adsReward, RewardWindowText& out);
// Shows `window` with the text of `text` in its two labels.
void ShowRewardWindow(engine::SceneObject* window, engine::Label* header, engine::Label* body,
                      const RewardWindowText& text);

class AdsButton : public engine::Component {
 public:
  engine::Button* adButton = nullptr;
  engine::SceneObject* rewardWindow = nullptr;
  engine::Label* rewardWindowHeader = nullptr;
  engine::Label* rewardWindowBody = nullptr;
  std::string placementId = "rewardedVideo";
  DataController* dataControllerScript = nullptr;
  LoadUIElements* loadUIElementsScript = nullptr;

  // Finds its partners and binds ShowAd to the button.
  void Start() override;
  // Shows the button exactly while the placement is ready.
  void Update() override;

  void ShowAd();
  void HandleShowResult(engine::ads::ShowResult result);
};

}  // namespace game
