// CustomizationSpriteChanger: dresses the running cat in the saved outfit:
// shows or hides the cat's hat and neckwear objects, gives them the item's
// picture, and hides the ear under the hats that cover it. Applied once per
// run scene (the run controller asks before the first frame); nothing here
// writes to the record.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/outfits/Customization_Basic.h"

namespace engine {
class SceneObject;
class SpriteRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class DataController;

class CustomizationSpriteChanger : public engine::Component {
 public:
  engine::SceneObject* customHat = nullptr;
  const engine::Sprite* topHatPurple = nullptr;
  const engine::Sprite* topHatRed = nullptr;
  const engine::Sprite* partyHatPurpleBlue = nullptr;
  const engine::Sprite* partyHatPinkGreen = nullptr;
  const engine::Sprite* capRed = nullptr;
  const engine::Sprite* capBlue = nullptr;
  const engine::Sprite* witchHat = nullptr;
  const engine::Sprite* pumpkinHead = nullptr;
  const engine::Sprite* santaHat = nullptr;
  const engine::Sprite* snowmanHead = nullptr;
  engine::SceneObject* customNeckwear = nullptr;
  const engine::Sprite* collarOrange = nullptr;
  const engine::Sprite* collarGreen = nullptr;
  const engine::Sprite* bowtieWhite = nullptr;
  const engine::Sprite* bowtieRed = nullptr;
  const engine::Sprite* fishnecklaceSilver = nullptr;
  const engine::Sprite* fishnecklaceGold = nullptr;
  const engine::Sprite* candyCornNecklace = nullptr;
  const engine::Sprite* spiderWebNecklace = nullptr;
  const engine::Sprite* christmasLightsNecklace = nullptr;
  const engine::Sprite* christmasWreathNecklace = nullptr;
  engine::SceneObject* dataControllerObj = nullptr;
  engine::SpriteRenderer* earSpriteRenderer = nullptr;
  DataController* dataControllerScript = nullptr;
  std::string hatSettings;
  std::string neckwearSettings;
  engine::SpriteRenderer* hatSpriteRenderer = nullptr;
  engine::SpriteRenderer* neckwearSpriteRenderer = nullptr;
  std::vector<Customization_Basic> hatArray;
  std::vector<Customization_Basic> neckwearArray;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  void ChangeHat();
  void ChangeNeckwear();
};

}  // namespace game
