#include "game/ui/LoadUIElements.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "game/data/Culture.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/IsUpdated.h"

namespace game {

void LoadUIElements::Awake() {
  dataControllerScript = Get<DataController>();
  internetCheck = Get<CheckInternetConnection>();
  updatedCheck = Get<IsUpdated>();
}

void LoadUIElements::Start() {
  if (collectiblesTextObj) collectiblesText = collectiblesTextObj->GetInChildren<engine::Label>();
  UpdateCollectiblesText();
  if (internetCheck) StartTask(internetCheck->PingInternet(internetResults));
  if (updatedCheck) StartTask(updatedCheck->CheckUpdated());
  if (enterCodeButton) enterCodeButton->SetActive(true);
}

void LoadUIElements::UpdateCollectiblesText() {
  if (!collectiblesText || !dataControllerScript) return;
  collectiblesText->SetText("<sprite=0> " + culture::FormatDouble(dataControllerScript->GetTotalCollectibles()));
}

}  // namespace game
