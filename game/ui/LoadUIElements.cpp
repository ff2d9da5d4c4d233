/*
 * Fills the main menu from sibling components and lets background tasks settle the status line.
 * Start uses the pointers unchecked, so it relies on Awake having found them and RequiredFields
 * having accepted them. StatusCheck learns the version request's outcome by polling serverReply,
 * and may then replace the connection text.
 */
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

void LoadUIElements::RequiredFields(engine::FieldCheck& check) const {
  check.Require(collectiblesTextObj && collectiblesTextObj->GetInChildren<engine::Label>(),
                "collectiblesTextObj (with a label)");
  check.Require(dataControllerScript, "dataControllerScript (DataController on the same object)");
  check.Require(internetResults, "internetResults");
  check.Require(internetCheck, "internetCheck (CheckInternetConnection on the same object)");
  check.Require(updatedCheck, "updatedCheck (IsUpdated on the same object)");
}

void LoadUIElements::Start() {
  collectiblesText = collectiblesTextObj->GetInChildren<engine::Label>();
  UpdateCollectiblesText();
  StartTask(StatusCheck());
  StartTask(updatedCheck->CheckUpdated());
  // Optional, hence absent from RequiredFields: a scene without the button skips this.
  if (enterCodeButton) enterCodeButton->SetActive(true);
}

engine::Task LoadUIElements::StatusCheck() {
  co_await internetCheck->PingInternet(internetResults);
  if (!internetCheck->GetVelmoraSuccess()) co_return;  // the check's own failure text stays
  IsUpdated* version = updatedCheck;
  // The reply may settle before or after the ping; if it is no longer pending here, the condition
  // already holds.
  co_await engine::Until([version] { return version->serverReply != IsUpdated::ServerReply::kPending; });
  // The text is compared too, so a different message written meanwhile is not overwritten.
  if (version->serverReply == IsUpdated::ServerReply::kNoAnswer &&
      internetResults->text == CheckInternetConnection::kConnectedText) {
    internetResults->SetText(kServerNotAnsweringText);
  }
}

void LoadUIElements::UpdateCollectiblesText() {
  // Other components may report a change before the menu's first frame.
  if (!collectiblesText) return;
  collectiblesText->SetText("<sprite=0> " + culture::FormatDouble(dataControllerScript->GetTotalCollectibles()));
}

}  // namespace game
