// AdsButton: the main menu's rewarded-video button (see RewardedTreatButton).
// A finished video refreshes the menu's treat counter.
//
// Lives on the menu's player-data object beside DataController and LoadUIElements.
#pragma once

#include "game/ads/RewardedTreatButton.h"

namespace game {

class LoadUIElements;

class AdsButton : public RewardedTreatButton {
 public:
  LoadUIElements* loadUIElementsScript = nullptr;

 protected:
  void FindPartners() override;
  void RefreshBalance() override;
};

}  // namespace game
