/*
 * Refreshes the menu's treat counter for the base class, which calls FindPartners in Start and
 * RefreshBalance after paying.
 */
#include "game/ads/AdsButton.h"

#include "game/ui/LoadUIElements.h"

namespace game {

void AdsButton::FindPartners() { loadUIElementsScript = Get<LoadUIElements>(); }

void AdsButton::RefreshBalance() {
  if (loadUIElementsScript) loadUIElementsScript->UpdateCollectiblesText();
}

}  // namespace game
