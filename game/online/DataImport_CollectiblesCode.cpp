/*
 * Redeems a treat code for an amount that is added to the balance on this device.
 * RunDownloadCollectibles clears the old result and starts DownloadCollectibles, which checks
 * version, code and connection, sends the request and maps the answer to a text. After the opening
 * null test, each way out goes through Finish, which shows the text and one of the two buttons.
 * The balance changes in a single place, after the amount and the resulting total have both passed
 * the range check.
 */
#include "game/online/DataImport_CollectiblesCode.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/TextInput.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/PanelText.h"
#include "game/online/ProgressTexts.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "game/online/ValidateCode.h"
#include "game/ui/LoadUIElements.h"
#include "protocol/TextForms.h"
#include "protocol/ValueForms.h"

namespace game {

// The secret fits the kImportCollectibles endpoint, which the request below has to name as well.
DataImport_CollectiblesCode::DataImport_CollectiblesCode()
    : secretKey(BuildSecret(protocol::Endpoint::kImportCollectibles)) {}

void DataImport_CollectiblesCode::Awake() {
  dataControllerScript = Get<DataController>();
  internetCheck = Get<CheckInternetConnection>();
  highScoreDownloaderScript = Get<HighScoreDownloader>();
  loadUIElementsScript = Get<LoadUIElements>();
  validateCodeScript = Get<ValidateCode>();
}

// loadUIElementsScript is not required: without it a grant is still added and saved, and just the
// counter on screen is not refreshed.
void DataImport_CollectiblesCode::RequiredFields(engine::FieldCheck& check) const {
  check.Require(downloadOkayButton, "downloadOkayButton");
  check.Require(downloadSuccessOkayButton, "downloadSuccessOkayButton");
  check.Require(resultHeader, "resultHeader");
  check.Require(resultText, "resultText");
  check.Require(codeInputField, "codeInputField");
  check.Require(dataControllerScript, "dataControllerScript");
  check.Require(internetCheck, "internetCheck");
  check.Require(validateCodeScript, "validateCodeScript");
}

// Hiding both buttons first keeps the result of an earlier code from being dismissed while the new
// one is running.
void DataImport_CollectiblesCode::RunDownloadCollectibles() {
  online::Show(downloadOkayButton, false);
  online::Show(downloadSuccessOkayButton, false);
  StartTask(DownloadCollectibles());
}

void DataImport_CollectiblesCode::Finish(const std::string& header, const std::string& body,
                                         engine::SceneObject* button) {
  progress::ShowResult(resultHeader, resultText, header, body);
  online::Show(button, true);
}

engine::Task DataImport_CollectiblesCode::DownloadCollectibles() {
  progress::ShowResult(resultHeader, resultText, "Downloading...", progress::kPleaseWait);
  if (!dataControllerScript || !internetCheck || !validateCodeScript) co_return;  // logged at Start
  DataController& data = *dataControllerScript;

  // These local checks come before the ping, so a code that cannot be valid is refused without
  // contacting the server.
  if (!data.GetIsUpdated()) {
    Finish(progress::kOldVersionHeader,
           "This feature works best with an updated game. Please update your game before performing an import.",
           downloadOkayButton);
    co_return;
  }
  // Unlike the backup import, there is no confirmation step, so the field is read here, at the
  // start of the redemption. A missing field gives an empty code, which then goes to the validator
  // like typed text.
  enteredCode = codeInputField ? codeInputField->text() : std::string();
  const std::string code = enteredCode;  // a second press may replace the field meanwhile
  if (validateCodeScript->ValidateEnteredCode(code) != ValidateCode::kValid) {
    Finish(progress::kInvalidEntryHeader, progress::kInvalidCodeBody, downloadOkayButton);
    co_return;
  }

  // GetVelmoraSuccess and GetGoogleSuccess are read after this wait, because they report how the
  // ping went.
  co_await internetCheck->PingInternet();
  if (!internetCheck->GetVelmoraSuccess()) {
    const progress::Outcome unreachable = progress::Unreachable(internetCheck->GetGoogleSuccess());
    Finish(unreachable.header, unreachable.body, downloadOkayButton);
    co_return;
  }

  // Sent even without a username: the server then counts the redemption
  // for the client's address.
  const std::vector<std::string> values = {data.GetUserName(), code};
  const std::string url =
      BuildRequestUrl(data, data.importCollectiblesURL, protocol::Endpoint::kImportCollectibles, values, secretKey);
  const ServerAnswer answer(co_await SendRequest(*this, url), ServerAnswer::Trim::kNone);

  // The first match wins, so forbidden has to stand above the transport failure to keep its own
  // text. None of these branches touches the balance.
  if (answer.isForbidden()) {
    Finish(progress::kConnectionFailureHeader, progress::UnusualActivityBody(), downloadOkayButton);
  } else if (answer.isTransportFailure() || answer.Is("-2")) {
    Finish(progress::kUnknownErrorHeader, progress::DownloadErrorBody(), downloadOkayButton);
  } else if (answer.Is("-3")) {
    // From here on the text tells the player which side failed: "-3" is told as a processing error
    // on the server, "-1" as a wrong entry with the same words as a code that fails the local
    // check.
    Finish(progress::kDatabaseErrorHeader, progress::ProcessingErrorBody(), downloadOkayButton);
  } else if (answer.Is("-1")) {
    Finish(progress::kInvalidEntryHeader, progress::kInvalidCodeBody, downloadOkayButton);
  } else if (answer.isDatabaseFailure()) {
    Finish(progress::kConnectionFailureHeader, progress::DatabaseUnreachableBody(), downloadOkayButton);
  } else {
    const std::vector<std::string> lines = answer.Lines();
    // A grant that does not read as an amount within the server's bounds,
    // or that would take the treats owned past them, adds nothing.
    const std::optional<double> amount =
        lines[0] == "1" && lines.size() >= 2 ? protocol::ParseServerNumber(lines[1]) : std::nullopt;
    // Three tests in this order: the amount was read, it is in range, and the new total is in
    // range. With 200 owned and a reply of "1" and "50", both 50 and 250 have to pass
    // IsScoreInRange before 50 is added. The emptiness test guards the two dereferences after it.
    if (!amount || !protocol::IsScoreInRange(*amount) ||
        !protocol::IsScoreInRange(data.GetTotalCollectibles() + *amount)) {
      Finish(progress::kUnknownErrorHeader, progress::DownloadErrorBody(), downloadOkayButton);
      co_return;
    }
    // In floating point -0.0 == 0 is true, so a reply of "-0" becomes plain 0.0 and the success
    // text shows no minus sign.
    const double granted = *amount == 0 ? 0.0 : *amount;  // never "-0"
    data.AddTotalCollectibles(granted);
    // Runs after the addition so that the counter shows the new balance.
    if (loadUIElementsScript) loadUIElementsScript->UpdateCollectiblesText();
    // Saving comes before Finish: if the game closed between the two, the player would miss the
    // message but keep the treats.
    if (engine::PreferenceStore* store = Engine().store) store->Save();
    Finish(progress::kSuccessHeader,
           "Congratulations, you have received " + protocol::FormatDouble(granted) + " <sprite=0>!",
           downloadSuccessOkayButton);
  }
}

}  // namespace game
