/*
 * Compares the saved hat and neckwear with copies kept from the last change, and calls the changer
 * only on a difference.
 */
#include "game/outfits/MenuCatOutfit.h"

#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"
#include "game/outfits/CustomizationSpriteChanger.h"

namespace game {

void MenuCatOutfit::Start() { changer = Get<CustomizationSpriteChanger>(); }

void MenuCatOutfit::LateUpdate() {
  const DataController* data = changer ? changer->dataControllerScript : nullptr;
  if (!data) return;
  // dressed_ forces the first pass, when the empty copies could already match.
  if (dressed_ && data->GetHat() == wornHat_ && data->GetNeckwear() == wornNeckwear_) return;
  changer->ChangeHat();
  changer->ChangeNeckwear();
  wornHat_ = data->GetHat();
  wornNeckwear_ = data->GetNeckwear();
  dressed_ = true;
}

}  // namespace game
