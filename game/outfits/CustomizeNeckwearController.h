// CustomizeNeckwearController: the neckwear tab of the outfit shop, the twin
// of CustomizeHatsController. Builds the tab's eleven items from the player
// record (index as in kNeckwearItems, 0 = no neckwear), keeps the selected
// item, draws the preview cat's neckwear and moves the paw-print marker to the
// selected item's button. It never touches the cat's ear.
// Previewing never buys or saves; the shop's save button does.
//
// Lives on the shop's scene object beside DataController and
// CustomizeMenusController. Operations are for the frame loop after Start.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "game/outfits/Customization.h"
#include "game/outfits/OutfitTabSlot.h"

namespace engine {
class Image;
class Label;
class SceneObject;
struct Sprite;
}  // namespace engine

namespace game {

class CustomizeMenusController;
class DataController;

class CustomizeNeckwearController : public engine::Component {
 public:
  static constexpr int kItemCount = 11;

  engine::SceneObject* previewNeckwear = nullptr;
  engine::Image* neckwearSpriteRenderer = nullptr;  // the picture of previewNeckwear
  DataController* dataControllerScript = nullptr;
  CustomizeMenusController* customizeMenusController = nullptr;
  // Built in place, so SelectedNeckwear stays valid across rebuilds.
  std::array<Customization, kItemCount> neckwearArray;
  Customization* SelectedNeckwear = nullptr;  // an element of neckwearArray, or null before setup

  const engine::Sprite* collarOrangeSprite = nullptr;
  const engine::Sprite* collarGreenSprite = nullptr;
  const engine::Sprite* bowtieWhiteSprite = nullptr;
  const engine::Sprite* bowtieRedSprite = nullptr;
  const engine::Sprite* fishnecklaceSilverSprite = nullptr;
  const engine::Sprite* fishnecklaceGoldSprite = nullptr;
  const engine::Sprite* candyCornNecklaceSprite = nullptr;
  const engine::Sprite* spiderWebNecklaceSprite = nullptr;
  const engine::Sprite* christmasLightsNecklaceSprite = nullptr;
  const engine::Sprite* christmasWreathNecklaceSprite = nullptr;

  engine::SceneObject* noNeckwearPawPrint = nullptr;
  engine::SceneObject* collarOrangePawPrint = nullptr;
  engine::SceneObject* collarGreenPawPrint = nullptr;
  engine::SceneObject* bowtieWhitePawPrint = nullptr;
  engine::SceneObject* bowtieRedPawPrint = nullptr;
  engine::SceneObject* fishnecklaceSilverPawPrint = nullptr;
  engine::SceneObject* fishnecklaceGoldPawPrint = nullptr;
  engine::SceneObject* candyCornNecklacePawPrint = nullptr;
  engine::SceneObject* spiderWebNecklacePawPrint = nullptr;
  engine::SceneObject* christmasLightsNecklacePawPrint = nullptr;
  engine::SceneObject* christmasWreathNecklacePawPrint = nullptr;

  engine::SceneObject* collarOrangeCostTextObj = nullptr;
  engine::Label* collarOrangeCostText = nullptr;
  engine::SceneObject* collarGreenCostTextObj = nullptr;
  engine::Label* collarGreenCostText = nullptr;
  engine::SceneObject* bowtieWhiteCostTextObj = nullptr;
  engine::Label* bowtieWhiteCostText = nullptr;
  engine::SceneObject* bowtieRedCostTextObj = nullptr;
  engine::Label* bowtieRedCostText = nullptr;
  engine::SceneObject* fishnecklaceSilverCostTextObj = nullptr;
  engine::Label* fishnecklaceSilverCostText = nullptr;
  engine::SceneObject* fishnecklaceGoldCostTextObj = nullptr;
  engine::Label* fishnecklaceGoldCostText = nullptr;
  engine::SceneObject* candyCornNecklaceCostTextObj = nullptr;
  engine::Label* candyCornNecklaceCostText = nullptr;
  engine::SceneObject* spiderWebNecklaceCostTextObj = nullptr;
  engine::Label* spiderWebNecklaceCostText = nullptr;
  engine::SceneObject* christmasLightsNecklaceCostTextObj = nullptr;
  engine::Label* christmasLightsNecklaceCostText = nullptr;
  engine::SceneObject* christmasWreathNecklaceCostTextObj = nullptr;
  engine::Label* christmasWreathNecklaceCostText = nullptr;

  engine::SceneObject* collarOrangePurchasedDisplay = nullptr;
  engine::SceneObject* collarOrangeUnpurchasedDisplay = nullptr;
  engine::SceneObject* collarGreenPurchasedDisplay = nullptr;
  engine::SceneObject* collarGreenUnpurchasedDisplay = nullptr;
  engine::SceneObject* bowtieWhitePurchasedDisplay = nullptr;
  engine::SceneObject* bowtieWhiteUnpurchasedDisplay = nullptr;
  engine::SceneObject* bowtieRedPurchasedDisplay = nullptr;
  engine::SceneObject* bowtieRedUnpurchasedDisplay = nullptr;
  engine::SceneObject* fishnecklaceSilverPurchasedDisplay = nullptr;
  engine::SceneObject* fishnecklaceSilverUnpurchasedDisplay = nullptr;
  engine::SceneObject* fishnecklaceGoldPurchasedDisplay = nullptr;
  engine::SceneObject* fishnecklaceGoldUnpurchasedDisplay = nullptr;
  engine::SceneObject* candyCornNecklacePurchasedDisplay = nullptr;
  engine::SceneObject* candyCornNecklaceUnpurchasedDisplay = nullptr;
  engine::SceneObject* spiderWebNecklacePurchasedDisplay = nullptr;
  engine::SceneObject* spiderWebNecklaceUnpurchasedDisplay = nullptr;
  engine::SceneObject* christmasLightsNecklacePurchasedDisplay = nullptr;
  engine::SceneObject* christmasLightsNecklaceUnpurchasedDisplay = nullptr;
  engine::SceneObject* christmasWreathNecklacePurchasedDisplay = nullptr;
  engine::SceneObject* christmasWreathNecklaceUnpurchasedDisplay = nullptr;

  // The fields of items 1..10, in item order.
  using Slot = OutfitTabSlot<CustomizeNeckwearController>;
  static const std::array<Slot, kItemCount - 1>& ItemSlots();

  void Awake() override;
  // Setup: builds the items from the record, fills the price labels and
  // looks, and selects the saved neckwear. The preview is not redrawn.
  void Start() override;

  // Runs the setup again (after an import changed the record).
  void ReStart();
  // Selects the item with identifier `neckwear` ("" = none) and redraws the
  // preview and the paw prints. An unknown identifier keeps the selection.
  void PreviewNeckwear(std::string_view neckwear);
  // Selects the saved neckwear; when no item matches, the selection stays.
  void ResetSelectedNeckwearPointer();
  void ChangeSelectedNeckwearPointer(std::string_view neckwear);
  void CallLoadPurchasedDisplays();
};

}  // namespace game
