/*
 * Maps the saved hat and neckwear identifiers to what the cat wears in play. Awake resolves the
 * renderers and builds one lookup table per slot, and ChangeHat and ChangeNeckwear then search
 * those tables for the identifier in the player record. Both need Awake to have run with its
 * objects assigned, because they use the resolved pointers unchecked.
 */
#include "game/outfits/CustomizationSpriteChanger.h"

#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"
#include "game/data/DataController.h"

namespace game {

void CustomizationSpriteChanger::Awake() {
  if (dataControllerObj) dataControllerScript = dataControllerObj->Get<DataController>();
  if (customHat) hatSpriteRenderer = customHat->Get<engine::SpriteRenderer>();
  if (customNeckwear) neckwearSpriteRenderer = customNeckwear->Get<engine::SpriteRenderer>();
  // The sprite pointers are copied here, so a sprite field assigned after Awake does not reach the
  // table. The "" row hides the hat object and keeps the ear; witchhat, pumpkinhead and
  // snowmanhead show the hat and hide the ear.
  hatArray = {
      {"", false, true, nullptr},
      {"topHat_purple", true, true, topHatPurple},
      {"topHat_red", true, true, topHatRed},
      {"partyHat_purpleBlue", true, true, partyHatPurpleBlue},
      {"partyHat_pinkGreen", true, true, partyHatPinkGreen},
      {"cap_red", true, true, capRed},
      {"cap_blue", true, true, capBlue},
      {"witchhat", true, false, witchHat},
      {"pumpkinhead", true, false, pumpkinHead},
      {"santahat", true, true, santaHat},
      {"snowmanhead", true, false, snowmanHead},
  };
  neckwearArray = {
      {"", false, nullptr},
      {"collar_orange", true, collarOrange},
      {"collar_green", true, collarGreen},
      {"bowtie_white", true, bowtieWhite},
      {"bowtie_red", true, bowtieRed},
      {"fishnecklace_silver", true, fishnecklaceSilver},
      {"fishnecklace_gold", true, fishnecklaceGold},
      {"candycornnecklace", true, candyCornNecklace},
      {"spiderwebnecklace", true, spiderWebNecklace},
      {"christmaslightsnecklace", true, christmasLightsNecklace},
      {"christmaswreathnecklace", true, christmasWreathNecklace},
  };
}

// The resolved components are checked rather than their objects, so a missing object and an object
// without the component are both reported.
void CustomizationSpriteChanger::RequiredFields(engine::FieldCheck& check) const {
  check.Require(dataControllerScript, "dataControllerObj (with a DataController)");
  check.Require(hatSpriteRenderer, "customHat (with a SpriteRenderer)");
  check.Require(neckwearSpriteRenderer, "customNeckwear (with a SpriteRenderer)");
  check.Require(earSpriteRenderer, "earSpriteRenderer");
}

// The first row with the saved identifier wins. With "cap_red" the hat gets capRed, its object is
// shown and the ear stays enabled.
void CustomizationSpriteChanger::ChangeHat() {
  hatSettings = dataControllerScript->GetHat();
  for (const Customization_Basic& item : hatArray) {
    if (item.GetItemName() != hatSettings) continue;
    hatSpriteRenderer->sprite = item.GetSprite();
    customHat->SetActive(item.GetSetActive());
    earSpriteRenderer->SetEnabled(item.GetEarActive());
    return;
  }
  // An identifier that matches no item leaves the cat as it is.
}

// Works like ChangeHat but leaves the ear alone, so the two can run in either order.
void CustomizationSpriteChanger::ChangeNeckwear() {
  neckwearSettings = dataControllerScript->GetNeckwear();
  for (const Customization_Basic& item : neckwearArray) {
    if (item.GetItemName() != neckwearSettings) continue;
    neckwearSpriteRenderer->sprite = item.GetSprite();
    customNeckwear->SetActive(item.GetSetActive());
    return;
  }
}

}  // namespace game
