// Customization_Basic: one in-play outfit item: its identifier, whether the
// cat's hat (or neckwear) object shows while it is worn, whether the cat's ear
// is drawn (hats only), and the picture drawn on the cat.
#pragma once

#include <string>

namespace engine {
struct Sprite;
}

namespace game {

class Customization_Basic {
 public:
  Customization_Basic(std::string itemName, bool setActive, bool earActive, const engine::Sprite* itemSprite)
      : itemName_(std::move(itemName)), setActive_(setActive), earActive_(earActive), itemSprite_(itemSprite) {}
  Customization_Basic(std::string itemName, bool setActive, const engine::Sprite* itemSprite)
      : Customization_Basic(std::move(itemName), setActive, false, itemSprite) {}

  const std::string& GetItemName() const { return itemName_; }
  bool GetSetActive() const { return setActive_; }
  bool GetEarActive() const { return earActive_; }
  const engine::Sprite* GetSprite() const { return itemSprite_; }

 private:
  std::string itemName_;
  bool setActive_;
  bool earActive_;
  const engine::Sprite* itemSprite_;
};

}  // namespace game
