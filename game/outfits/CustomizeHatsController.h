// CustomizeHatsController: the hat tab of the outfit shop. Builds the tab's
// eleven items from the player record (index as in kHatItems, 0 = no hat),
// keeps the selected item, draws the preview cat's hat (hiding its ear under
// the hats that cover it) and moves the paw-print marker to the selected
// item's button. Previewing never buys or saves; the shop's save button does.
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

class CustomizeHatsController : public engine::Component {
 public:
  static constexpr int kItemCount = 11;

  engine::SceneObject* previewHat = nullptr;
  engine::Image* hatSpriteRenderer = nullptr;  // the picture of previewHat
  DataController* dataControllerScript = nullptr;
  CustomizeMenusController* customizeMenusController = nullptr;
  // Built in place, so SelectedHat stays valid across rebuilds.
  std::array<Customization, kItemCount> hatArray;
  Customization* SelectedHat = nullptr;  // an element of hatArray, or null before setup
  engine::SceneObject* catEar = nullptr;

  const engine::Sprite* topHatPurpleSprite = nullptr;
  const engine::Sprite* topHatRedSprite = nullptr;
  const engine::Sprite* partyHatPurpleBlueSprite = nullptr;
  const engine::Sprite* partyHatPinkGreenSprite = nullptr;
  const engine::Sprite* capRedSprite = nullptr;
  const engine::Sprite* capBlueSprite = nullptr;
  const engine::Sprite* witchHatSprite = nullptr;
  const engine::Sprite* pumpkinHeadSprite = nullptr;
  const engine::Sprite* santaHatSprite = nullptr;
  const engine::Sprite* snowmanHeadSprite = nullptr;

  engine::SceneObject* noHatPawPrint = nullptr;
  engine::SceneObject* topHatPurplePawPrint = nullptr;
  engine::SceneObject* topHatRedPawPrint = nullptr;
  engine::SceneObject* partyHatPurpleBluePawPrint = nullptr;
  engine::SceneObject* partyHatPinkGreenPawPrint = nullptr;
  engine::SceneObject* capRedPawPrint = nullptr;
  engine::SceneObject* capBluePawPrint = nullptr;
  engine::SceneObject* witchHatPawPrint = nullptr;
  engine::SceneObject* pumpkinHeadPawPrint = nullptr;
  engine::SceneObject* santaHatPawPrint = nullptr;
  engine::SceneObject* snowmanHeadPawPrint = nullptr;

  engine::SceneObject* topHatPurpleCostTextObj = nullptr;
  engine::Label* topHatPurpleCostText = nullptr;
  engine::SceneObject* topHatRedCostTextObj = nullptr;
  engine::Label* topHatRedCostText = nullptr;
  engine::SceneObject* partyHatPurpleBlueCostTextObj = nullptr;
  engine::Label* partyHatPurpleBlueCostText = nullptr;
  engine::SceneObject* partyHatPinkGreenCostTextObj = nullptr;
  engine::Label* partyHatPinkGreenCostText = nullptr;
  engine::SceneObject* capRedCostTextObj = nullptr;
  engine::Label* capRedCostText = nullptr;
  engine::SceneObject* capBlueCostTextObj = nullptr;
  engine::Label* capBlueCostText = nullptr;
  engine::SceneObject* witchHatCostTextObj = nullptr;
  engine::Label* witchHatCostText = nullptr;
  engine::SceneObject* pumpkinHeadCostTextObj = nullptr;
  engine::Label* pumpkinHeadCostText = nullptr;
  engine::SceneObject* santaHatCostTextObj = nullptr;
  engine::Label* santaHatCostText = nullptr;
  engine::SceneObject* snowmanHeadCostTextObj = nullptr;
  engine::Label* snowmanHeadCostText = nullptr;

  engine::SceneObject* topHatPurplePurchasedDisplay = nullptr;
  engine::SceneObject* topHatPurpleUnpurchasedDisplay = nullptr;
  engine::SceneObject* topHatRedPurchasedDisplay = nullptr;
  engine::SceneObject* topHatRedUnpurchasedDisplay = nullptr;
  engine::SceneObject* partyHatPurpleBluePurchasedDisplay = nullptr;
  engine::SceneObject* partyHatPurpleBlueUnpurchasedDisplay = nullptr;
  engine::SceneObject* partyHatPinkGreenPurchasedDisplay = nullptr;
  engine::SceneObject* partyHatPinkGreenUnpurchasedDisplay = nullptr;
  engine::SceneObject* capRedPurchasedDisplay = nullptr;
  engine::SceneObject* capRedUnpurchasedDisplay = nullptr;
  engine::SceneObject* capBluePurchasedDisplay = nullptr;
  engine::SceneObject* capBlueUnpurchasedDisplay = nullptr;
  engine::SceneObject* witchHatPurchasedDisplay = nullptr;
  engine::SceneObject* witchHatUnpurchasedDisplay = nullptr;
  engine::SceneObject* pumpkinHeadPurchasedDisplay = nullptr;
  engine::SceneObject* pumpkinHeadUnpurchasedDisplay = nullptr;
  engine::SceneObject* santaHatPurchasedDisplay = nullptr;
  engine::SceneObject* santaHatUnpurchasedDisplay = nullptr;
  engine::SceneObject* snowmanHeadPurchasedDisplay = nullptr;
  engine::SceneObject* snowmanHeadUnpurchasedDisplay = nullptr;

  // The fields of items 1..10, in item order.
  using Slot = OutfitTabSlot<CustomizeHatsController>;
  static const std::array<Slot, kItemCount - 1>& ItemSlots();

  void Awake() override;
  // Setup: builds the items from the record, fills the price labels and
  // looks, and selects the saved hat. The preview is not redrawn.
  void Start() override;

  // Runs the setup again (after an import changed the record).
  void ReStart();
  // Selects the item with identifier `hat` ("" = no hat) and redraws the
  // preview and the paw prints. An unknown identifier keeps the selection.
  void PreviewHat(std::string_view hat);
  // Selects the saved hat; when no item matches, the selection stays.
  void ResetSelectedHatPointer();
  void ChangeSelectedHatPointer(std::string_view hat);
  void CallLoadPurchasedDisplays();
};

}  // namespace game
