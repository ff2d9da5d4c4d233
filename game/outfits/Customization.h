// Customization: one item of the outfit shop: its price level, whether the
// cat's ear stays visible under it (hats only), its identifier, whether it is
// bought, its preview picture, and the pieces of its shop button (the
// paw-print marker, the price label and the bought / not-bought looks).
// Built by the tab controllers from the player record; the scene objects are
// the tab's, so a record never outlives its scene.
#pragma once

#include <string>

namespace engine {
class Label;
class SceneObject;
struct Sprite;
}  // namespace engine

namespace game {

class Customization {
 public:
  Customization() = default;
  Customization(int costLevel, bool earActive, std::string itemName, bool isUnlocked,
                const engine::Sprite* itemSprite, engine::SceneObject* UIPawPrint, engine::Label* costText,
                engine::SceneObject* purchasedDisplay, engine::SceneObject* unpurchasedDisplay);
  // Without the ear flag (neckwear): earActive stays false.
  Customization(int costLevel, std::string itemName, bool isUnlocked, const engine::Sprite* itemSprite,
                engine::SceneObject* UIPawPrint, engine::Label* costText, engine::SceneObject* purchasedDisplay,
                engine::SceneObject* unpurchasedDisplay);

  int GetCostLevel() const { return costLevel_; }
  bool GetEarActive() const { return earActive_; }
  const std::string& GetItemName() const { return itemName_; }
  bool GetUnlocked() const { return isUnlocked_; }
  const engine::Sprite* GetSprite() const { return itemSprite_; }
  engine::SceneObject* GetUIPawPrint() const { return UIPawPrint_; }

  void SetUnlocked(bool unlocked) { isUnlocked_ = unlocked; }
  // Puts `text` into the price label (if the item has one).
  void SetCostText(const std::string& text);
  // Shows the bought look exactly when the item is bought, the other look
  // exactly when it is not.
  void LoadPurchasedDisplay();

 private:
  int costLevel_ = 0;
  bool earActive_ = false;
  std::string itemName_;
  bool isUnlocked_ = false;
  const engine::Sprite* itemSprite_ = nullptr;
  engine::SceneObject* UIPawPrint_ = nullptr;
  engine::Label* costText_ = nullptr;
  engine::SceneObject* purchasedDisplay_ = nullptr;
  engine::SceneObject* unpurchasedDisplay_ = nullptr;
};

}  // namespace game
