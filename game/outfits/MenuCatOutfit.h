// MenuCatOutfit: keeps the menu's cat dressed in the saved outfit. The cat
// carries the run's outfit components (CustomizationSpriteChanger and
// CatOutfitAnchors); this one asks the changer again whenever the saved hat
// or neckwear differs from what the cat wears, so a purchase in the shop
// shows on the cat as soon as the shop closes.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

class CustomizationSpriteChanger;

class MenuCatOutfit : public engine::Component {
 public:
  CustomizationSpriteChanger* changer = nullptr;  // on the same object

  void Start() override;
  void LateUpdate() override;

 private:
  std::string wornHat_;
  std::string wornNeckwear_;
  bool dressed_ = false;
};

}  // namespace game
