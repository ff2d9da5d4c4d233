#include "game/outfits/ShopTabButtons.h"

#include "engine/ui/Image.h"
#include "game/outfits/CustomizeMenusController.h"

namespace game {

void ShopTabButtons::LateUpdate() {
  if (!shop) return;
  if (hatsButton) hatsButton->color = shop->tabNum == 1 ? frontColor : backColor;
  if (neckwearButton) neckwearButton->color = shop->tabNum == 2 ? frontColor : backColor;
}

}  // namespace game
