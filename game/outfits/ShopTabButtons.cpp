/*
 * Recolours both tab buttons every late frame from the shop's tabNum, so a tab switch needs no
 * call here.
 */
#include "game/outfits/ShopTabButtons.h"

#include "engine/ui/Image.h"
#include "game/outfits/CustomizeMenusController.h"

namespace game {

void ShopTabButtons::RequiredFields(engine::FieldCheck& check) const {
  check.Require(shop, "shop");
  check.Require(hatsButton, "hatsButton");
  check.Require(neckwearButton, "neckwearButton");
}

void ShopTabButtons::LateUpdate() {
  // Any tabNum other than 1 or 2 mutes both.
  hatsButton->color = shop->tabNum == 1 ? frontColor : backColor;
  neckwearButton->color = shop->tabNum == 2 ? frontColor : backColor;
}

}  // namespace game
