/*
 * Replaces the progress on this device with a backup fetched from the server. CheckImport stores
 * the typed name and code, RunImport starts Import, and Import copies that pair, goes through the
 * version, code and connection checks and sends one request. ImportReply::Read turns the answer
 * into a fully checked value or nothing, and Apply writes such a value into DataController.
 * CheckImport has to run before RunImport, because Import does not look at the input fields
 * itself.
 */
#include "game/online/DataImport.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/PanelText.h"
#include "game/online/ProgressTexts.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "protocol/AccountSig.h"
#include "protocol/ValueForms.h"
#include "game/online/ValidateCode.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/ui/LoadUIElements.h"

namespace game {

namespace {

// Changes A to Z alone and ignores the locale: 'Q' is 81, and 81 - 65 + 97 gives 113, which is
// 'q'. The text is taken by value, so the caller's string keeps its case.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A username as the device and the server make them: ASCII letters and
// digits. Anything else would later travel unescaped in the rank and
// treat-code requests.
bool IsUserNameText(std::string_view name) {
  return !name.empty() && protocol::AllAsciiLettersOrDigits(name);
}

}  // namespace

std::optional<ImportReply> ImportReply::Read(const std::vector<std::string>& lines) {
  // Has to come before the indexed reads below, which do not check the size themselves. Extra
  // lines are no error.
  if (lines.size() < protocol::kImportReplyLines) return std::nullopt;
  ImportReply reply;
  reply.userName = lines[protocol::kImportUsername];
  if (!IsUserNameText(reply.userName)) return std::nullopt;
  const std::optional<int> terms = ServerAnswer::ParseInt32(lines[protocol::kImportTermsAgree]);
  // Being an integer is not enough: the value also has to pass IsTermsValue, or the whole reply is
  // refused.
  if (!terms || !protocol::IsTermsValue(*terms)) return std::nullopt;
  reply.termsAgree = *terms;
  // Both numbers are kept as text, and Apply hands that text on; the doubles parsed below serve to
  // check it.
  reply.highScore = lines[protocol::kImportHighScore];
  reply.totalCollectibles = lines[protocol::kImportTreats];
  // Values this game would never have exported are refused, not applied.
  const std::optional<double> high = protocol::ParseServerNumber(reply.highScore);
  const std::optional<double> treats = protocol::ParseServerNumber(reply.totalCollectibles);
  // The emptiness tests come first because the range tests dereference the optionals.
  if (!high || !treats || !protocol::IsScoreInRange(*high) || !protocol::IsScoreInRange(*treats)) {
    return std::nullopt;
  }
  reply.aboutReward = DataImport::StringToBool(lines[protocol::kImportAboutReward]);
  // The array is as long as kUnlockFields, so reply line kImportFirstUnlock + i belongs to entry i
  // of that table. Apply relies on the same index.
  for (std::size_t i = 0; i < reply.unlocked.size(); ++i) {
    reply.unlocked[i] = DataImport::StringToBool(lines[protocol::kImportFirstUnlock + i]);
  }
  // Index kImportReplyLines is the line right after the required ones. A missing or malformed key
  // does not refuse the reply: accountKey stays empty, and Apply then stores that empty text over
  // the previous account's key.
  if (lines.size() > protocol::kImportReplyLines) {
    const std::string_view key = ServerAnswer::TrimWhiteSpace(lines[protocol::kImportReplyLines]);
    if (protocol::IsAccountKey(key)) reply.accountKey = std::string(key);
  }
  return reply;
}

// The secret is built for one endpoint, so Import has to name the same kImportBackup when it
// builds the URL.
DataImport::DataImport() : secretKey(BuildSecret(protocol::Endpoint::kImportBackup)) {}

void DataImport::Awake() {
  dataControllerScript = Get<DataController>();
  internetCheck = Get<CheckInternetConnection>();
  highScoreDownloaderScript = Get<HighScoreDownloader>();
  customizeMenusScript = Get<CustomizeMenusController>();
  loadUIElementsScript = Get<LoadUIElements>();
  validateCodeScript = Get<ValidateCode>();
}

// The shop and the treat counter are not required: Apply tests customizeMenusScript and
// loadUIElementsScript for null and skips the refresh that is not possible.
void DataImport::RequiredFields(engine::FieldCheck& check) const {
  check.Require(importOkayButton, "importOkayButton");
  check.Require(importSuccessOkayButton, "importSuccessOkayButton");
  check.Require(importResultHeader, "importResultHeader");
  check.Require(importResultText, "importResultText");
  check.Require(confirmImportDetails, "confirmImportDetails");
  check.Require(usernameInputField, "usernameInputField");
  check.Require(codeInputField, "codeInputField");
  check.Require(dataControllerScript, "dataControllerScript");
  check.Require(internetCheck, "internetCheck");
  check.Require(validateCodeScript, "validateCodeScript");
}

// Compares the whole text, so "1", "00" and an empty line all count as true.
bool DataImport::StringToBool(const std::string& stringToConvert) { return stringToConvert != "0"; }

// The inputs are stored before the early return, so RunImport has the current values even if no
// question could be shown. A missing input field counts as empty text.
void DataImport::CheckImport() {
  enteredUserName = usernameInputField ? usernameInputField->text() : std::string();
  enteredCode = codeInputField ? codeInputField->text() : std::string();
  if (!confirmImportDetails || !dataControllerScript) return;
  const std::string& current = dataControllerScript->GetUserName();
  // The comparison ignores case: with "Fish7" set and "fish7" typed, the same-name question is
  // shown. It chooses the wording and nothing else; the name is sent as it was typed.
  if (current.empty()) {
    confirmImportDetails->SetText(kNoUserNameQuestion);
  } else if (AsciiLower(current) == AsciiLower(enteredUserName)) {
    confirmImportDetails->SetText(kSameUserNameQuestion);
  } else {
    confirmImportDetails->SetText(kOtherUserNameQuestion);
  }
}

// Both buttons are hidden first, so one left from an earlier run cannot stand beside the new
// progress text. Finish later shows the one that fits the result.
void DataImport::RunImport() {
  online::Show(importOkayButton, false);
  online::Show(importSuccessOkayButton, false);
  StartTask(Import());
}

// The text is set before the button appears, so the player dismisses a result that is already in
// place.
void DataImport::Finish(const std::string& header, const std::string& body, engine::SceneObject* button) {
  progress::ShowResult(importResultHeader, importResultText, header, body);
  online::Show(button, true);
}

engine::Task DataImport::Import() {
  progress::ShowResult(importResultHeader, importResultText, progress::kRunningHeader, progress::kPleaseWait);
  if (!dataControllerScript || !internetCheck || !validateCodeScript) co_return;  // logged at Start
  DataController& data = *dataControllerScript;
  // What the confirmation was asked about, even if the inputs change meanwhile.
  const std::string userName = enteredUserName;
  const std::string code = enteredCode;

  // The version and the code are checked on the device first, so an outdated game or a malformed
  // code costs no network traffic.
  if (!data.GetIsUpdated()) {
    Finish(progress::kOldVersionHeader,
           "This feature works best with an updated game. Please update your game before performing an import.",
           importOkayButton);
    co_return;
  }
  if (validateCodeScript->ValidateEnteredCode(code) != ValidateCode::kValid) {
    Finish(progress::kInvalidEntryHeader, progress::kInvalidCodeBody, importOkayButton);
    co_return;
  }

  // The ping has to finish before its two result getters are read. The second one picks the
  // wording: it tells whether Google answered although the game's server did not.
  co_await internetCheck->PingInternet();
  if (!internetCheck->GetVelmoraSuccess()) {
    const progress::Outcome unreachable = progress::Unreachable(internetCheck->GetGoogleSuccess());
    Finish(unreachable.header, unreachable.body, importOkayButton);
    co_return;
  }

  // The order matters, as the values carry no names: the backup's username, then the current one,
  // which may be empty, then the code.
  const std::vector<std::string> values = {userName, data.GetUserName(), code};
  const std::string url = BuildRequestUrl(data, data.importURL, protocol::Endpoint::kImportBackup, values, secretKey);
  const ServerAnswer answer(co_await SendRequest(*this, url), ServerAnswer::Trim::kNone);

  // Forbidden is tested before the general transport failure, so that it gets its own text even
  // when both are true. The status codes follow, and whatever matches none of them is read as a
  // reply with lines.
  if (answer.isForbidden()) {
    Finish("Connection failure", progress::UnusualActivityBody(), importOkayButton);
  } else if (answer.isTransportFailure() || answer.Is("-2")) {
    Finish(progress::kUnknownErrorHeader, progress::DownloadErrorBody(), importOkayButton);
  } else if (answer.Is("-3")) {
    Finish(progress::kDatabaseErrorHeader, progress::ProcessingErrorBody(), importOkayButton);
  } else if (answer.Is("-1")) {
    Finish(progress::kInvalidEntryHeader,
           "Please ensure the code and username combination you entered match what you received when you exported "
           "your data. A code can only be used once and must be used within 24 hours. Check your entry and try "
           "again.",
           importOkayButton);
  } else if (answer.isDatabaseFailure()) {
    Finish(progress::kConnectionFailureHeader, progress::DatabaseUnreachableBody(), importOkayButton);
  } else {
    // The status line is read before ImportReply::Read checks the count, so this counts on Lines()
    // giving at least one line. A status other than "1" ends like an unreadable reply, with
    // nothing applied.
    const std::vector<std::string> lines = answer.Lines();
    const std::optional<ImportReply> reply =
        lines[protocol::kImportStatus] == "1" ? ImportReply::Read(lines) : std::nullopt;
    if (!reply) {
      Finish(progress::kUnknownErrorHeader, progress::DownloadErrorBody(), importOkayButton);
      co_return;
    }
    Apply(*reply);
    Finish(progress::kSuccessHeader, "Your data has been imported into your game.", importSuccessOkayButton);
  }
}

// Expects a reply that ImportReply::Read accepted and a dataControllerScript that Import has
// tested for null. There is no co_await inside, so the coroutine is not suspended between the
// first write and the save.
void DataImport::Apply(const ImportReply& reply) {
  DataController& data = *dataControllerScript;
  data.SaveHat("");
  data.SetUserName(reply.userName);
  // The key belongs to the account: the old one's goes with the old name.
  data.SetAccountKey(reply.accountKey);
  data.SetTermsAgree(reply.termsAgree);
  // Both read: ImportReply::Read checked them with the same reader.
  (void)data.SaveHighScore(reply.highScore);
  (void)data.SetTotalCollectibles(reply.totalCollectibles);
  // Has to follow SetTotalCollectibles, so that the counter is refreshed with the imported amount.
  if (loadUIElementsScript) loadUIElementsScript->UpdateCollectiblesText();
  data.SetAboutReward(reply.aboutReward);
  for (std::size_t i = 0; i < reply.unlocked.size(); ++i) {
    data.LockUnlockCollectible(protocol::kUnlockFields[i].item, reply.unlocked[i]);
  }
  data.SaveHat("");
  data.SaveNeckwear("");
  // Comes after the unlocks and the outfit reset, so the shop restarts on the imported state
  // instead of the old one.
  if (customizeMenusScript) customizeMenusScript->ReStart();
  // The imported progress replaced the old one: on disk before the player
  // is told it is there.
  if (engine::PreferenceStore* store = Engine().store) store->Save();
}

}  // namespace game
