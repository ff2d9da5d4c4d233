#include "game/ui/LoadUIElements.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "game/data/Culture.h"
#include "game/data/DataController.h"

namespace game {

void LoadUIElements::Awake() { dataControllerScript = Get<DataController>(); }

void LoadUIElements::RequiredFields(engine::FieldCheck& check) const {
  check.Require(collectiblesTextObj && collectiblesTextObj->GetInChildren<engine::Label>(),
                "collectiblesTextObj (with a label)");
  check.Require(dataControllerScript, "dataControllerScript (DataController on the same object)");
}

void LoadUIElements::Start() {
  collectiblesText = collectiblesTextObj->GetInChildren<engine::Label>();
  UpdateCollectiblesText();
}

void LoadUIElements::UpdateCollectiblesText() {
  // Other components may report a change before the menu's first frame.
  if (!collectiblesText) return;
  collectiblesText->SetText("<sprite=0> " + culture::FormatDouble(dataControllerScript->GetTotalCollectibles()));
}

}  // namespace game
