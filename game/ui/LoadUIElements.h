// LoadUIElements: prepares the main menu when its scene starts and keeps its
// fish-treat counter label current for the components that change the
// balance (the shop, the rewards, the import).
//
// The connection status (internetResults) and the version check are started
// here once the online services exist; until then the status label stays
// empty and the code-entry button stays hidden.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class CheckInternetConnection;
class DataController;
class IsUpdated;

class LoadUIElements : public engine::Component {
 public:
  engine::SceneObject* collectiblesTextObj = nullptr;  // holds the counter label
  engine::Label* internetResults = nullptr;            // connection status
  engine::SceneObject* enterCodeButton = nullptr;      // opens code entry
  DataController* dataControllerScript = nullptr;
  engine::Label* collectiblesText = nullptr;  // the label of collectiblesTextObj
  CheckInternetConnection* internetCheck = nullptr;
  IsUpdated* updatedCheck = nullptr;

  // Finds DataController on its own object.
  void Awake() override;
  // The counter's holder and the record; the status label, the code button
  // and the two checks wait for the online side.
  void RequiredFields(engine::FieldCheck& check) const override;
  // Takes the counter label and fills it.
  void Start() override;

  // "<sprite=0> " followed by the record's fish treats.
  void UpdateCollectiblesText();
};

}  // namespace game
