/*
 * Carries out the player's export and reports how it ended. RunManualDataBackup clears the buttons
 * and starts ManualDataBackup, which refuses early on local grounds, then pings, sends the record
 * and sorts the answer. Each reported outcome goes through Finish, which sets the texts and
 * reveals one button. A valid code is also passed to the listeners of onDownloadCode.
 */
#include "game/online/DataBackup_Manual.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"
#include "game/online/BackupRecord.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/PanelText.h"
#include "game/online/ProgressTexts.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "protocol/TextForms.h"
#include "protocol/ValueForms.h"

namespace game {

namespace {
// Shared by two outcomes: a failed exchange and an answer that is neither a known code nor a valid
// download code.
std::string UploadErrorBody() {
  return online::WithSupportAddress(
      "There was an error uploading your data. Please try again. If error persists, please contact ");
}
}  // namespace

DataBackup_Manual::DataBackup_Manual() : secretKey(BuildSecret(protocol::Endpoint::kManualBackups)) {}

void DataBackup_Manual::Awake() {
  dataControllerScript = Get<DataController>();
  highScoreDownloaderScript = Get<HighScoreDownloader>();
  internetCheck = Get<CheckInternetConnection>();
}

void DataBackup_Manual::RequiredFields(engine::FieldCheck& check) const {
  check.Require(resultHeader, "resultHeader");
  check.Require(resultText, "resultText");
  check.Require(okayButton, "okayButton");
  check.Require(successOkayButton, "successOkayButton");
  check.Require(dataControllerScript, "dataControllerScript");
  check.Require(internetCheck, "internetCheck");
}

std::string DataBackup_Manual::BoolToString(bool boolToConvert) { return protocol::FlagText(boolToConvert); }

void DataBackup_Manual::RunManualDataBackup() {
  online::Show(okayButton, false);
  online::Show(successOkayButton, false);
  StartTask(ManualDataBackup());
}

// The texts are set before the button appears, so the player cannot dismiss the panel before the
// result is there. Finish does not end the calling task: the early exits must follow it with
// co_return, or the export would go on.
void DataBackup_Manual::Finish(const std::string& header, const std::string& body, engine::SceneObject* button) {
  progress::ShowResult(resultHeader, resultText, header, body);
  online::Show(button, true);
}

engine::Task DataBackup_Manual::ManualDataBackup() {
  progress::ShowResult(resultHeader, resultText, progress::kRunningHeader, progress::kPleaseWait);
  if (!dataControllerScript || !internetCheck) co_return;  // a scene without its partners (logged at Start)
  DataController& data = *dataControllerScript;
  // The export is for the username the player has now, even if it changes
  // while the pings run.
  const std::string currentUserName = data.GetUserName();

  // This test and the next use local data alone, so they come before the pings. An outdated game
  // without a connection is therefore told to update, not to check its network.
  if (currentUserName.empty()) {
    Finish("No Username Set",
           "You need to have a username set to perform a backup. This can be done from the leaderboards menu.",
           okayButton);
    co_return;
  }
  if (!data.GetIsUpdated()) {
    Finish(progress::kOldVersionHeader,
           "This feature works best with an updated game. Please update your game before performing a backup.",
           okayButton);
    co_return;
  }

  co_await internetCheck->PingInternet();
  if (!internetCheck->GetVelmoraSuccess()) {
    // The probe's flag tells a missing connection apart from a score server that did not answer.
    const progress::Outcome unreachable = progress::Unreachable(internetCheck->GetGoogleSuccess());
    Finish(unreachable.header, unreachable.body, okayButton);
    co_return;
  }

  // The record is read after the pings, so it holds the progress as it stands when the request is
  // built; only the name comes from the earlier copy.
  const std::vector<std::string> values = BackupRecordValues(data, currentUserName, BackupKind::kManual);
  const std::string url =
      BuildRequestUrl(data, data.manualBackupURL, protocol::Endpoint::kManualBackups, values, secretKey);
  // The body is left untrimmed, so the code test below judges it as received, stray whitespace
  // included.
  const ServerAnswer answer(co_await SendRequest(*this, url), ServerAnswer::Trim::kNone);

  // The body's own codes come before the transport tests: a "-1" is "too
  // soon" even when the exchange also reported an error.
  if (answer.Is("-1")) {
    Finish("Last Export Too New",
           "You must wait at least 24 hours between exports of your data. Please wait and try again.", okayButton);
  } else if (answer.Is("-2")) {
    Finish("Username Banned",
           online::WithSupportAddress("Export failed: Username banned for violating our Terms and Conditions. If you "
                                      "believe this is an error, please contact us at "),
           okayButton);
  } else if (answer.isDatabaseFailure()) {
    Finish(progress::kConnectionFailureHeader, progress::DatabaseUnreachableBody(), okayButton);
  } else if (answer.isForbidden()) {
    // Tested before the general transport failure, which could otherwise claim a forbidden answer
    // and show the less specific upload error.
    Finish("Connection failure", progress::UnusualActivityBody(), okayButton);
  } else if (answer.isTransportFailure()) {
    Finish(progress::kUnknownErrorHeader, UploadErrorBody(), okayButton);
  } else if (protocol::IsValidCode(answer.body())) {
    // Only a code of the code form is one: 12 NUL or stray bytes are not
    // shown to the player as one.
    const std::string& code = answer.body();
    // The code is case sensitive and is shown exactly as the server sent it, with no change of
    // case.
    Finish(progress::kSuccessHeader,
           "Your data has been uploaded.\n\nDownload code\n(case sensitive):\n" + code, successOkayButton);
    // Listeners get a reference into answer, which lives only until this task ends; one that needs
    // the code later must copy it.
    onDownloadCode.Invoke(code);
  } else {
    // An answer of unknown form ends as a failure, and onDownloadCode stays silent.
    Finish(progress::kUnknownErrorHeader, UploadErrorBody(), okayButton);
  }
}

}  // namespace game
