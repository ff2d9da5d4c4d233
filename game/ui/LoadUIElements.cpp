#include "game/ui/LoadUIElements.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "game/data/Culture.h"
#include "game/data/DataController.h"

namespace game {

void LoadUIElements::Awake() { dataControllerScript = Get<DataController>(); }

void LoadUIElements::Start() {
  if (collectiblesTextObj) collectiblesText = collectiblesTextObj->GetInChildren<engine::Label>();
  UpdateCollectiblesText();
  if (enterCodeButton) enterCodeButton->SetActive(true);
}

void LoadUIElements::UpdateCollectiblesText() {
  if (!collectiblesText || !dataControllerScript) return;
  collectiblesText->SetText("<sprite=0> " + culture::FormatDouble(dataControllerScript->GetTotalCollectibles()));
}

}  // namespace game
