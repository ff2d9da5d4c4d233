/*
 * Connects the neckwear tab's named fields to the shared outfittab templates, which do the work
 * behind its methods. ItemSlots gives them the scene pieces of items 1 to 10, and the Traits
 * specialisation names the array, selection, preview and item 0's paw print. Awake must run before
 * Start, because Build copies the label pointers that FindPartners stores and reads the record
 * through the controller it finds.
 */
#include "game/outfits/CustomizeNeckwearController.h"

#include "game/outfits/OutfitTab.h"

namespace game {

const std::array<CustomizeNeckwearController::Slot, CustomizeNeckwearController::kItemCount - 1>&
CustomizeNeckwearController::ItemSlots() {
  using C = CustomizeNeckwearController;
  // Row order must follow kNeckwearItems from index 1, since Build pairs item i with slots[i - 1]:
  // item 3 takes row 2, the white bowtie. Swapped rows still compile but give an item another's
  // picture and price label. A missing row would leave null member pointers, which Build
  // dereferences.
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

// Must stay above the methods below, as their outfittab calls instantiate Traits for this tab.
template <>
struct outfittab::Traits<CustomizeNeckwearController> {
  using C = CustomizeNeckwearController;
  static constexpr const auto& kItems = kNeckwearItems;
  static constexpr auto kArray = &C::neckwearArray;
  static constexpr auto kSelected = &C::SelectedNeckwear;
  static constexpr auto kPreview = &C::previewNeckwear;
  static constexpr auto kPicture = &C::neckwearSpriteRenderer;
  static constexpr auto kNonePawPrint = &C::noNeckwearPawPrint;
  // Build ANDs this with the table's earShown, so neckwear items are built with the ear flag off.
  static constexpr bool kEarFlag = false;
  static const std::string& Saved(const DataController& data) { return data.GetNeckwear(); }
  static void ShowEar(C&, bool) {}  // neckwear never covers the ear
};

void CustomizeNeckwearController::Awake() { outfittab::FindPartners(*this); }

void CustomizeNeckwearController::Start() { outfittab::Build(*this); }

// Items are overwritten in place, then the saved neckwear replaces a selection that was only
// previewed, provided it matches an item.
void CustomizeNeckwearController::ReStart() { outfittab::Build(*this); }

void CustomizeNeckwearController::PreviewNeckwear(std::string_view neckwear) { outfittab::Preview(*this, neckwear); }

void CustomizeNeckwearController::ResetSelectedNeckwearPointer() { outfittab::SelectSaved(*this); }

// Moves only the pointer; the picture and paw prints stay as they were until PreviewNeckwear runs.
void CustomizeNeckwearController::ChangeSelectedNeckwearPointer(std::string_view neckwear) {
  outfittab::Select(*this, neckwear);
}

// Hands over the items as they stand, without rebuilding them from the record.
void CustomizeNeckwearController::CallLoadPurchasedDisplays() { outfittab::LoadPurchasedDisplays(*this); }

}  // namespace game
