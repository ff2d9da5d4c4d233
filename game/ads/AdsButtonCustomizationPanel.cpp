/*
 * Connects the shop's balance label to the base class's video flow: Start calls FindPartners, and
 * RefreshBalance runs once the treats are added.
 */
#include "game/ads/AdsButtonCustomizationPanel.h"

#include "game/outfits/CustomizeMenusController.h"

namespace game {

void AdsButtonCustomizationPanel::FindPartners() { customizeMenusScript = Get<CustomizeMenusController>(); }

void AdsButtonCustomizationPanel::RefreshBalance() {
  if (customizeMenusScript) customizeMenusScript->UpdateCollectiblesText();
}

}  // namespace game
