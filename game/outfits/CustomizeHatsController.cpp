#include "game/outfits/CustomizeHatsController.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/data/DataController.h"
#include "game/data/ItemTable.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/outfits/OutfitTab.h"

namespace game {

const std::array<CustomizeHatsController::Slot, CustomizeHatsController::kItemCount - 1>&
CustomizeHatsController::ItemSlots() {
  using C = CustomizeHatsController;
  static const std::array<Slot, kItemCount - 1> slots = {{
      {&C::topHatPurpleSprite, &C::topHatPurplePawPrint, &C::topHatPurpleCostTextObj, &C::topHatPurpleCostText,
       &C::topHatPurplePurchasedDisplay, &C::topHatPurpleUnpurchasedDisplay},
      {&C::topHatRedSprite, &C::topHatRedPawPrint, &C::topHatRedCostTextObj, &C::topHatRedCostText,
       &C::topHatRedPurchasedDisplay, &C::topHatRedUnpurchasedDisplay},
      {&C::partyHatPurpleBlueSprite, &C::partyHatPurpleBluePawPrint, &C::partyHatPurpleBlueCostTextObj,
       &C::partyHatPurpleBlueCostText, &C::partyHatPurpleBluePurchasedDisplay,
       &C::partyHatPurpleBlueUnpurchasedDisplay},
      {&C::partyHatPinkGreenSprite, &C::partyHatPinkGreenPawPrint, &C::partyHatPinkGreenCostTextObj,
       &C::partyHatPinkGreenCostText, &C::partyHatPinkGreenPurchasedDisplay, &C::partyHatPinkGreenUnpurchasedDisplay},
      {&C::capRedSprite, &C::capRedPawPrint, &C::capRedCostTextObj, &C::capRedCostText, &C::capRedPurchasedDisplay,
       &C::capRedUnpurchasedDisplay},
      {&C::capBlueSprite, &C::capBluePawPrint, &C::capBlueCostTextObj, &C::capBlueCostText,
       &C::capBluePurchasedDisplay, &C::capBlueUnpurchasedDisplay},
      {&C::witchHatSprite, &C::witchHatPawPrint, &C::witchHatCostTextObj, &C::witchHatCostText,
       &C::witchHatPurchasedDisplay, &C::witchHatUnpurchasedDisplay},
      {&C::pumpkinHeadSprite, &C::pumpkinHeadPawPrint, &C::pumpkinHeadCostTextObj, &C::pumpkinHeadCostText,
       &C::pumpkinHeadPurchasedDisplay, &C::pumpkinHeadUnpurchasedDisplay},
      {&C::santaHatSprite, &C::santaHatPawPrint, &C::santaHatCostTextObj, &C::santaHatCostText,
       &C::santaHatPurchasedDisplay, &C::santaHatUnpurchasedDisplay},
      {&C::snowmanHeadSprite, &C::snowmanHeadPawPrint, &C::snowmanHeadCostTextObj, &C::snowmanHeadCostText,
       &C::snowmanHeadPurchasedDisplay, &C::snowmanHeadUnpurchasedDisplay},
  }};
  return slots;
}

void CustomizeHatsController::Awake() {
  if (previewHat) hatSpriteRenderer = previewHat->Get<engine::Image>();
  dataControllerScript = Get<DataController>();
  customizeMenusController = Get<CustomizeMenusController>();
  for (const Slot& slot : ItemSlots()) {
    if (engine::SceneObject* o = this->*slot.costTextObj) this->*slot.costText = o->GetInChildren<engine::Label>();
  }
}

void CustomizeHatsController::Start() { Setup(); }

void CustomizeHatsController::ReStart() { Setup(); }

void CustomizeHatsController::Setup() {
  const PlayerSettings* record = dataControllerScript ? &dataControllerScript->playerSettings : nullptr;
  hatArray[0] = Customization(kHatItems[0].costLevel, kHatItems[0].earShown, std::string(kHatItems[0].id), true,
                              nullptr, noHatPawPrint, nullptr, nullptr, nullptr);
  const auto& slots = ItemSlots();
  for (std::size_t i = 1; i < hatArray.size(); ++i) {
    const ItemInfo& item = kHatItems[i];
    const Slot& slot = slots[i - 1];
    const bool unlocked = record && item.unlocked && record->*item.unlocked;
    hatArray[i] = Customization(item.costLevel, item.earShown, std::string(item.id), unlocked, this->*slot.sprite,
                                this->*slot.pawPrint, this->*slot.costText, this->*slot.purchasedDisplay,
                                this->*slot.unpurchasedDisplay);
  }
  if (customizeMenusController) {
    customizeMenusController->SetAllCosts(hatArray);
    customizeMenusController->LoadPurchasedDisplays(hatArray);
  }
  ResetSelectedHatPointer();
}

void CustomizeHatsController::PreviewHat(std::string_view hat) {
  if (!SelectedHat || SelectedHat->GetItemName() != hat) ChangeSelectedHatPointer(hat);
  if (!SelectedHat) return;  // before setup, or a saved hat that matches no item
  if (SelectedHat->GetItemName().empty()) {
    if (previewHat) previewHat->SetActive(false);
    if (catEar) catEar->SetActive(true);
  } else {
    if (hatSpriteRenderer) hatSpriteRenderer->SetSprite(SelectedHat->GetSprite());
    if (previewHat) previewHat->SetActive(true);
    if (catEar) catEar->SetActive(SelectedHat->GetEarActive());
  }
  outfittab::ShowOnlyPawPrint(hatArray, *SelectedHat);
}

void CustomizeHatsController::ResetSelectedHatPointer() {
  if (!dataControllerScript) return;
  if (Customization* found = outfittab::Find(hatArray, dataControllerScript->GetHat())) SelectedHat = found;
}

void CustomizeHatsController::ChangeSelectedHatPointer(std::string_view hat) {
  if (Customization* found = outfittab::Find(hatArray, hat)) SelectedHat = found;
}

void CustomizeHatsController::CallLoadPurchasedDisplays() {
  if (customizeMenusController) customizeMenusController->LoadPurchasedDisplays(hatArray);
}

}  // namespace game
