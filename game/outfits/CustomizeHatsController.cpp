/*
 * Binds the hat tab to the tab logic in outfittab, which works on any tab described by a Traits
 * specialisation. The specialisation names the members and record field that belong to hats,
 * ItemSlots lists the scene fields of each item, and the methods forward to the shared functions.
 */
#include "game/outfits/CustomizeHatsController.h"

#include "game/outfits/OutfitTab.h"

namespace game {

// Row i describes item i + 1, since item 0 has no row: row 0 is the purple top hat and row 9 the
// snowman head. A row out of order would pair an item with another item's button.
const std::array<CustomizeHatsController::Slot, CustomizeHatsController::kItemCount - 1>&
CustomizeHatsController::ItemSlots() {
  using C = CustomizeHatsController;
  // Rows hold pointers to members, not to objects, so one table serves every instance. A row left
  // out would still compile and leave null member pointers at the end.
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

// Must stay above the methods below: a specialisation has to be declared before the first use that
// would instantiate the template.
template <>
struct outfittab::Traits<CustomizeHatsController> {
  using C = CustomizeHatsController;
  static constexpr const auto& kItems = kHatItems;
  static constexpr auto kArray = &C::hatArray;
  static constexpr auto kSelected = &C::SelectedHat;
  static constexpr auto kPreview = &C::previewHat;
  static constexpr auto kPicture = &C::hatSpriteRenderer;
  static constexpr auto kNonePawPrint = &C::noHatPawPrint;
  static constexpr bool kEarFlag = true;
  static const std::string& Saved(const DataController& data) { return data.GetHat(); }
  // A tab without an ear object skips this step.
  static void ShowEar(C& tab, bool shown) {
    if (tab.catEar) tab.catEar->SetActive(shown);
  }
};

void CustomizeHatsController::Awake() { outfittab::FindPartners(*this); }

void CustomizeHatsController::Start() { outfittab::Build(*this); }

void CustomizeHatsController::ReStart() { outfittab::Build(*this); }

void CustomizeHatsController::PreviewHat(std::string_view hat) { outfittab::Preview(*this, hat); }

// The menus controller's ResetPreview calls this first, then passes the resulting selection to
// PreviewHat.
void CustomizeHatsController::ResetSelectedHatPointer() { outfittab::SelectSaved(*this); }

void CustomizeHatsController::ChangeSelectedHatPointer(std::string_view hat) {
  outfittab::Select(*this, hat);
}

void CustomizeHatsController::CallLoadPurchasedDisplays() { outfittab::LoadPurchasedDisplays(*this); }

}  // namespace game
