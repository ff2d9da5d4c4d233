// AdsButtonCustomizationPanel: the outfit shop's rewarded-video button (see
// RewardedTreatButton). A finished video refreshes the shop's balance label
// (only that one; the menu's counter refreshes when the shop closes).
//
// Lives on the menu's player-data object beside CustomizeMenusController.
#pragma once

#include "game/ads/RewardedTreatButton.h"

namespace game {

class CustomizeMenusController;

class AdsButtonCustomizationPanel : public RewardedTreatButton {
 public:
  CustomizeMenusController* customizeMenusScript = nullptr;

 protected:
  void FindPartners() override;
  void RefreshBalance() override;
};

}  // namespace game
