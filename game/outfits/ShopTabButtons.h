// ShopTabButtons: gives the shop's two tab buttons their look, the tab in
// front (CustomizeMenusController::tabNum) bright and the other muted.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Image;
}

namespace game {

class CustomizeMenusController;

class ShopTabButtons : public engine::Component {
 public:
  CustomizeMenusController* shop = nullptr;
  engine::Image* hatsButton = nullptr;
  engine::Image* neckwearButton = nullptr;
  engine::Color frontColor = engine::Color::Hex(0x6FAE52);
  engine::Color backColor = engine::Color::Hex(0xC9B89A);

  void RequiredFields(engine::FieldCheck& check) const override;
  void LateUpdate() override;
};

}  // namespace game
