// RewardedTreatButton: what the menu's and the shop's rewarded-video buttons
// share (AdsButton, AdsButtonCustomizationPanel). The button shows only while
// its placement is ready; a finished video adds DataController::adsReward fish
// treats, refreshes the balance its panel shows (RefreshBalance) and resets
// the play time toward the next interstitial. Every outcome is told in the
// reward window; a failed video hides the button until the placement is
// ready again. Without an advertising service the button stays hidden.
//
// Lives on the menu's player-data object beside DataController.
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

// The reward window's texts for an outcome of a rewarded treat video.
// Returns false for an outcome that has no text (nothing is shown then).
struct RewardWindowText {
  std::string header;
  std::string body;
  float fontSize = 0;
};
bool RewardTextFor(engine::ads::ShowResult result, int adsReward, RewardWindowText& out);
// Shows `window` with the text of `text` in its two labels.
void ShowRewardWindow(engine::SceneObject* window, engine::Label* header, engine::Label* body,
                      const RewardWindowText& text);

class RewardedTreatButton : public engine::Component {
 public:
  engine::Button* adButton = nullptr;
  engine::SceneObject* rewardWindow = nullptr;
  engine::Label* rewardWindowHeader = nullptr;
  engine::Label* rewardWindowBody = nullptr;
  std::string placementId = "rewardedVideo";
  DataController* dataControllerScript = nullptr;

  // Finds its partners and binds ShowAd to the button.
  void Start() override;
  // Shows the button exactly while the placement is ready.
  void Update() override;

  void ShowAd();
  void HandleShowResult(engine::ads::ShowResult result);

 protected:
  // The partners beside DataController on the same object, found in Start.
  virtual void FindPartners() {}
  // After a finished video has added the treats: show the new balance.
  virtual void RefreshBalance() = 0;
};

}  // namespace game
