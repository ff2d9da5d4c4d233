// AdsButtonCustomizationPanel: the outfit shop's rewarded-video button, the
// twin of AdsButton. A finished video refreshes the shop's balance label
// (only that one; the menu's counter refreshes when the shop closes).
//
// Lives on the menu's player-data object beside CustomizeMenusController.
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

class CustomizeMenusController;
class DataController;

class AdsButtonCustomizationPanel : public engine::Component {
 public:
  engine::Button* adButton = nullptr;
  engine::SceneObject* rewardWindow = nullptr;
  engine::Label* rewardWindowHeader = nullptr;
  engine::Label* rewardWindowBody = nullptr;
  std::string placementId = "rewardedVideo";
  DataController* dataControllerScript = nullptr;
  CustomizeMenusController* customizeMenusScript = nullptr;

  void Start() override;
  void Update() override;

  void ShowAd();
  void HandleShowResult(engine::ads::ShowResult result);
};

}  // namespace game
