/*
 * Holds the code for one shop item: it stores the item's state and borrowed scene pointers, then
 * pushes that state into the price label and the bought and not-bought looks. Changing the state
 * and showing it are separate steps, so a changed unlock flag becomes visible only at the next
 * LoadPurchasedDisplay.
 */
#include "game/outfits/Customization.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"

namespace game {

Customization::Customization(int costLevel, bool earActive, std::string itemName, bool isUnlocked,
                             const engine::Sprite* itemSprite, engine::SceneObject* UIPawPrint,
                             engine::Label* costText, engine::SceneObject* purchasedDisplay,
                             engine::SceneObject* unpurchasedDisplay)
    : costLevel_(costLevel),
      earActive_(earActive),
      itemName_(std::move(itemName)),
      isUnlocked_(isUnlocked),
      itemSprite_(itemSprite),
      UIPawPrint_(UIPawPrint),
      costText_(costText),
      purchasedDisplay_(purchasedDisplay),
      unpurchasedDisplay_(unpurchasedDisplay) {}

Customization::Customization(int costLevel, std::string itemName, bool isUnlocked, const engine::Sprite* itemSprite,
                             engine::SceneObject* UIPawPrint, engine::Label* costText,
                             engine::SceneObject* purchasedDisplay, engine::SceneObject* unpurchasedDisplay)
    : Customization(costLevel, false, std::move(itemName), isUnlocked, itemSprite, UIPawPrint, costText,
                    purchasedDisplay, unpurchasedDisplay) {}

// An item built without a price label ignores the text.
void Customization::SetCostText(const std::string& text) {
  if (costText_) costText_->SetText(text);
}

// Reads the flag at call time, so call it again after SetUnlocked. Each look is checked on its
// own, so an item may have just one.
void Customization::LoadPurchasedDisplay() {
  if (purchasedDisplay_) purchasedDisplay_->SetActive(isUnlocked_);
  if (unpurchasedDisplay_) unpurchasedDisplay_->SetActive(!isUnlocked_);
}

}  // namespace game
