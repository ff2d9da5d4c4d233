#include "game/outfits/CustomizeNeckwearController.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/data/DataController.h"
#include "game/data/ItemTable.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/outfits/OutfitTab.h"

namespace game {

const std::array<CustomizeNeckwearController::Slot, CustomizeNeckwearController::kItemCount - 1>&
CustomizeNeckwearController::ItemSlots() {
  using C = CustomizeNeckwearController;
  static const std::array<Slot, kItemCount - 1> slots = {{
      {&C::collarOrangeSprite, &C::collarOrangePawPrint, &C::collarOrangeCostTextObj, &C::collarOrangeCostText,
       &C::collarOrangePurchasedDisplay, &C::collarOrangeUnpurchasedDisplay},
      {&C::collarGreenSprite, &C::collarGreenPawPrint, &C::collarGreenCostTextObj, &C::collarGreenCostText,
       &C::collarGreenPurchasedDisplay, &C::collarGreenUnpurchasedDisplay},
      {&C::bowtieWhiteSprite, &C::bowtieWhitePawPrint, &C::bowtieWhiteCostTextObj,
       &C::bowtieWhiteCostText, &C::bowtieWhitePurchasedDisplay,
       &C::bowtieWhiteUnpurchasedDisplay},
      {&C::bowtieRedSprite, &C::bowtieRedPawPrint, &C::bowtieRedCostTextObj,
       &C::bowtieRedCostText, &C::bowtieRedPurchasedDisplay, &C::bowtieRedUnpurchasedDisplay},
      {&C::fishnecklaceSilverSprite, &C::fishnecklaceSilverPawPrint, &C::fishnecklaceSilverCostTextObj, &C::fishnecklaceSilverCostText, &C::fishnecklaceSilverPurchasedDisplay,
       &C::fishnecklaceSilverUnpurchasedDisplay},
      {&C::fishnecklaceGoldSprite, &C::fishnecklaceGoldPawPrint, &C::fishnecklaceGoldCostTextObj, &C::fishnecklaceGoldCostText,
       &C::fishnecklaceGoldPurchasedDisplay, &C::fishnecklaceGoldUnpurchasedDisplay},
      {&C::candyCornNecklaceSprite, &C::candyCornNecklacePawPrint, &C::candyCornNecklaceCostTextObj, &C::candyCornNecklaceCostText,
       &C::candyCornNecklacePurchasedDisplay, &C::candyCornNecklaceUnpurchasedDisplay},
      {&C::spiderWebNecklaceSprite, &C::spiderWebNecklacePawPrint, &C::spiderWebNecklaceCostTextObj, &C::spiderWebNecklaceCostText,
       &C::spiderWebNecklacePurchasedDisplay, &C::spiderWebNecklaceUnpurchasedDisplay},
      {&C::christmasLightsNecklaceSprite, &C::christmasLightsNecklacePawPrint, &C::christmasLightsNecklaceCostTextObj, &C::christmasLightsNecklaceCostText,
       &C::christmasLightsNecklacePurchasedDisplay, &C::christmasLightsNecklaceUnpurchasedDisplay},
      {&C::christmasWreathNecklaceSprite, &C::christmasWreathNecklacePawPrint, &C::christmasWreathNecklaceCostTextObj, &C::christmasWreathNecklaceCostText,
       &C::christmasWreathNecklacePurchasedDisplay, &C::christmasWreathNecklaceUnpurchasedDisplay},
  }};
  return slots;
}

void CustomizeNeckwearController::Awake() {
  if (previewNeckwear) neckwearSpriteRenderer = previewNeckwear->Get<engine::Image>();
  dataControllerScript = Get<DataController>();
  customizeMenusController = Get<CustomizeMenusController>();
  for (const Slot& slot : ItemSlots()) {
    if (engine::SceneObject* o = this->*slot.costTextObj) this->*slot.costText = o->GetInChildren<engine::Label>();
  }
}

void CustomizeNeckwearController::Start() { Setup(); }

void CustomizeNeckwearController::ReStart() { Setup(); }

void CustomizeNeckwearController::Setup() {
  const PlayerSettings* record = dataControllerScript ? &dataControllerScript->playerSettings : nullptr;
  neckwearArray[0] = Customization(kNeckwearItems[0].costLevel, std::string(kNeckwearItems[0].id), true, nullptr,
                                   noNeckwearPawPrint, nullptr, nullptr, nullptr);
  const auto& slots = ItemSlots();
  for (std::size_t i = 1; i < neckwearArray.size(); ++i) {
    const ItemInfo& item = kNeckwearItems[i];
    const Slot& slot = slots[i - 1];
    const bool unlocked = record && item.unlocked && record->*item.unlocked;
    neckwearArray[i] = Customization(item.costLevel, std::string(item.id), unlocked, this->*slot.sprite,
                                     this->*slot.pawPrint, this->*slot.costText, this->*slot.purchasedDisplay,
                                     this->*slot.unpurchasedDisplay);
  }
  if (customizeMenusController) {
    customizeMenusController->SetAllCosts(neckwearArray);
    customizeMenusController->LoadPurchasedDisplays(neckwearArray);
  }
  ResetSelectedNeckwearPointer();
}

void CustomizeNeckwearController::PreviewNeckwear(std::string_view neckwear) {
  if (!SelectedNeckwear || SelectedNeckwear->GetItemName() != neckwear) ChangeSelectedNeckwearPointer(neckwear);
  if (!SelectedNeckwear) return;  // before setup, or saved neckwear that matches no item
  if (SelectedNeckwear->GetItemName().empty()) {
    if (previewNeckwear) previewNeckwear->SetActive(false);
  } else {
    if (neckwearSpriteRenderer) neckwearSpriteRenderer->SetSprite(SelectedNeckwear->GetSprite());
    if (previewNeckwear) previewNeckwear->SetActive(true);
  }
  outfittab::ShowOnlyPawPrint(neckwearArray, *SelectedNeckwear);
}

void CustomizeNeckwearController::ResetSelectedNeckwearPointer() {
  if (!dataControllerScript) return;
  if (Customization* found = outfittab::Find(neckwearArray, dataControllerScript->GetNeckwear())) {
    SelectedNeckwear = found;
  }
}

void CustomizeNeckwearController::ChangeSelectedNeckwearPointer(std::string_view neckwear) {
  if (Customization* found = outfittab::Find(neckwearArray, neckwear)) SelectedNeckwear = found;
}

void CustomizeNeckwearController::CallLoadPurchasedDisplays() {
  if (customizeMenusController) customizeMenusController->LoadPurchasedDisplays(neckwearArray);
}

}  // namespace game
