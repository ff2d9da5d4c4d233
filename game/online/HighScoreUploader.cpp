/*
 * Sends a run's score to the score server and fills the end panel's two rank lines from a second
 * request. PostScores is the main path: it resets the panel, passes the terms, username,
 * reachability and version checks in that order, sends the queued replays, then the score, and
 * starts GetLeaderboardRanks as a task of its own. ReadUpload reduces the upload's answer to one
 * outcome, which picks the error text and whether a try-again button shows. The tasks work on the
 * labels and components that Awake looks up.
 */
#include "game/online/HighScoreUploader.h"

#include <array>

#include "engine/core/EngineContext.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/PanelText.h"
#include "game/online/RunSubmitter.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "game/run/GameController.h"
#include "protocol/TextForms.h"

namespace game {

using online::Show;
using online::Write;
using protocol::Endpoint;

HighScoreUploader::HighScoreUploader()
    : secretKey(BuildSecret(Endpoint::kUpdateScore)), secretKey2(BuildSecret(Endpoint::kGetLeaderboardRanks)) {}

// The order of the tests matters. "-2" is read before the transport state, so a ban is recognised
// even when the answer also counts as a transport failure. A body of "1" is not enough by itself:
// with a transport failure it falls through to kForbidden or kFailed.
HighScoreUploader::Upload HighScoreUploader::ReadUpload(const ServerAnswer& answer) {
  const std::string_view body = answer.trimmedBody();
  if (body == "-2") return Upload::kBanned;
  if (answer.isDatabaseFailure()) return Upload::kStorage;
  if (!answer.isTransportFailure() && (body == "-1" || body == "1")) return Upload::kAccepted;
  if (answer.isForbidden()) return Upload::kForbidden;
  return Upload::kFailed;
}

// The username comes before the score. The request hash covers the concatenated values, so
// changing their order changes the hash.
std::string HighScoreUploader::UploadUrl(const DataController& data, double score, const std::string& secret) {
  const std::array<std::string, 2> values = {data.GetUserName(), protocol::FormatDouble(score)};
  return BuildRequestUrl(data, data.updateScoreURL, Endpoint::kUpdateScore, values, secret);
}

void HighScoreUploader::Awake() {
  if (dataControllerObj) {
    dataControllerScript = dataControllerObj->Get<DataController>();
    hsDownloader = dataControllerObj->Get<HighScoreDownloader>();
    internetCheck = dataControllerObj->Get<CheckInternetConnection>();
  }
  if (finalScoreLeaderboardObj) finalScoreLeaderboardText = finalScoreLeaderboardObj->GetInChildren<engine::Label>();
  if (highScoreLeaderboardObj) highScoreLeaderboardText = highScoreLeaderboardObj->GetInChildren<engine::Label>();
  gameControllerScript = Get<GameController>();
}

// Several of these fields are filled by Awake, not by the scene, so an unset dataControllerObj
// shows up here as a missing dataControllerScript and internetCheck.
void HighScoreUploader::RequiredFields(engine::FieldCheck& check) const {
  check.Require(finalScoreLeaderboardText, "finalScoreLeaderboardText");
  check.Require(highScoreLeaderboardText, "highScoreLeaderboardText");
  check.Require(noUserButton, "noUserButton");
  check.Require(connectionErrorPanel, "connectionErrorPanel");
  check.Require(connectionErrorText, "connectionErrorText");
  check.Require(uploadHighScoreButton, "uploadHighScoreButton");
  check.Require(connectionTryAgainButton, "connectionTryAgainButton");
  check.Require(dataControllerScript, "dataControllerScript");
  check.Require(internetCheck, "internetCheck");
  check.Require(gameControllerScript, "gameControllerScript");
}

void HighScoreUploader::ShowRankLines(bool shown) {
  Show(finalScoreLeaderboardObj, shown);
  Show(highScoreLeaderboardObj, shown);
}

// Sets the try-again button both ways, so a final error such as a ban also hides a button left
// over from an earlier failure.
void HighScoreUploader::ShowError(std::string text, bool tryAgain) {
  Write(connectionErrorText, std::move(text));
  Show(connectionErrorPanel, true);
  Show(connectionTryAgainButton, tryAgain);
}

// A missing DataController counts as no username. A false result therefore also tells the caller
// that dataControllerScript is set.
bool HighScoreUploader::CheckUserName() {
  if (!dataControllerScript || dataControllerScript->GetUserName().empty()) {
    Show(noUserButton, true);
    ShowRankLines(false);
    return true;
  }
  Show(noUserButton, false);
  ShowRankLines(true);
  return false;
}

// Needs internetCheck and dataControllerScript to be set; PostScores tests both before it comes
// here. The server is pinged only after the first address has answered.
engine::Task HighScoreUploader::RunUploaderPing() {
  // Each one-address ping publishes its own flags as it ends; the server ping
  // keeps googleSuccess set.
  co_await internetCheck->StartPingBasic(dataControllerScript->googleIP);
  if (internetCheck->GetGoogleSuccess()) co_await internetCheck->StartPingBasic(dataControllerScript->velmoraIP);
}

engine::Task HighScoreUploader::PostScores(double score) {
  // The panel goes to its loading state before any check, so texts and buttons of an earlier
  // attempt do not stay visible while this one waits.
  ShowRankLines(true);
  Show(connectionErrorPanel, false);
  Show(uploadHighScoreButton, false);
  Write(finalScoreLeaderboardText, kRankLoadingText);
  Write(highScoreLeaderboardText, kRankLoadingText);
  if (dataControllerScript && !dataControllerScript->HasAgreedToTerms()) {
    // Nothing leaves the device before the terms are agreed: the run stays
    // offline and the end panel says why (the no-username button, when it
    // shows, leads to the terms).
    CheckUserName();
    // CheckUserName shows the rank lines again when there is a username, so hiding them has to
    // come after it.
    ShowRankLines(false);
    ShowError(kTermsNotAgreedText, false);
    co_return;
  }
  // Past this line dataControllerScript is known to be set, and the code below uses it without
  // another test.
  if (CheckUserName()) co_return;
  if (!internetCheck) co_return;
  // A run of this end panel played without a username is credited to the
  // one just made (the no-user button's path leads here).
  RunSubmitter& runs = Engine().Shared<RunSubmitter>();
  // Read once, before the first await, so the claim and the later SendQueued name the same run
  // even if the count moves on meanwhile.
  const std::uint64_t run = Engine().random.runCount();
  runs.Claim(Engine(), run, dataControllerScript->GetUserName());

  Show(connectionErrorPanel, false);
  co_await RunUploaderPing();
  if (!internetCheck->GetVelmoraSuccess()) {
    // The first ping separates the two causes: if it succeeded, the connection works and only the
    // server is out of reach; if not, the player is told to check the connection.
    Write(connectionErrorText, internetCheck->GetGoogleSuccess() ? online::WithSupportAddress(kServerUnreachablePrefix)
                                                                 : std::string(kNoInternetText));
    Show(connectionErrorPanel, true);
    ShowRankLines(false);
    co_return;
  }
  if (!dataControllerScript->GetIsUpdated()) {
    // The update notice borrows the run's rank line, so that line is shown and the other one,
    // still holding its loading text, is hidden.
    Write(finalScoreLeaderboardText, kUpdateText);
    Show(connectionErrorPanel, false);
    Show(finalScoreLeaderboardObj, true);
    Show(highScoreLeaderboardObj, false);
    co_return;
  }

  // The replays go first, so the server holds the run when its score comes.
  co_await runs.SendQueued(*this, *dataControllerScript, run);
  const ServerAnswer answer(co_await SendRequest(*this, UploadUrl(*dataControllerScript, score, secretKey)));
  // Only kAccepted returns from inside the switch, leaving the rank lines visible with their
  // loading text until the ranks arrive. The other outcomes break to the shared end, which hides
  // the lines.
  switch (ReadUpload(answer)) {
    case Upload::kAccepted: StartTask(GetLeaderboardRanks()); co_return;
    case Upload::kBanned: ShowError(online::WithSupportAddress(kBannedPrefix), false); break;
    case Upload::kForbidden: ShowError(online::WithSupportAddress(kForbiddenPrefix), true); break;
    case Upload::kStorage:
    case Upload::kFailed: ShowError(kUploadErrorText, true); break;
  }
  ShowRankLines(false);
  // Still useful with the lines hidden: if the server does not find the high score, this task
  // shows the upload button.
  StartTask(GetLeaderboardRanks());
}

void HighScoreUploader::CallGetLeaderboardRanks() { StartTask(GetLeaderboardRanks()); }

// CallGetLeaderboardRanks can start this without PostScores, so it tests the controller and the
// version flag itself. It makes no reachability check; a dead connection ends in the transport
// failure branch.
engine::Task HighScoreUploader::GetLeaderboardRanks() {
  if (!dataControllerScript) co_return;
  if (!dataControllerScript->GetIsUpdated()) {
    Write(finalScoreLeaderboardText, kUpdateText);
    Write(highScoreLeaderboardText, "");
    co_return;
  }
  // The score is taken from the run controller when the request is built, not from PostScores'
  // argument. Without a controller the rank of 0 is asked for.
  const double runScore = gameControllerScript ? gameControllerScript->score : 0;
  const std::array<std::string, 3> values = {protocol::FormatDouble(runScore),
                                             protocol::FormatDouble(dataControllerScript->GetHighScore()),
                                             dataControllerScript->GetUserName()};
  const ServerAnswer answer(
      co_await SendRequest(*this, BuildRequestUrl(dataControllerScript->getLeaderboardRanksURL,
                                                  Endpoint::kGetLeaderboardRanks, values, secretKey2)));

  if (answer.isTransportFailure()) {
    if (answer.isForbidden()) {
      Write(finalScoreLeaderboardText, kRankForbiddenText);
      Write(highScoreLeaderboardText, "");
    } else {
      Write(finalScoreLeaderboardText, kRankDownloadErrorText);
      Write(highScoreLeaderboardText, kRankDownloadErrorText);
    }
    co_return;
  }
  if (answer.isDatabaseFailure()) {
    Write(finalScoreLeaderboardText, kRankDownloadErrorText);
    Write(highScoreLeaderboardText, kRankDownloadErrorText);
    co_return;
  }
  // Exactly "rank TAB rank"; anything else leaves the lines as they are.
  const std::vector<std::string> fields = ServerAnswer::Split(answer.body(), '\t');
  if (fields.size() != 2) co_return;
  // "-1" is tested before ParseInt32 because it is an integer text too and would otherwise be
  // shown as a rank. For a body of "12", a tab and "-1", the run's line ends in 12 and the high
  // score's line says it was not found.
  if (fields[0] == "-1") {
    Write(finalScoreLeaderboardText, kRankUnavailableText);
  } else if (ServerAnswer::ParseInt32(fields[0])) {
    Write(finalScoreLeaderboardText, kRankPrefix + fields[0]);
  } else {
    Write(finalScoreLeaderboardText, kRankFindErrorText);
  }
  // Here "-1" means the server lacks the player's high score, so the button to upload it appears.
  // For the run's score above, the same value only gets a text.
  if (fields[1] == "-1") {
    Write(highScoreLeaderboardText, kRankNotFoundText);
    Show(uploadHighScoreButton, true);
  } else if (ServerAnswer::ParseInt32(fields[1])) {
    Write(highScoreLeaderboardText, kRankPrefix + fields[1]);
  } else {
    Write(highScoreLeaderboardText, kRankFindErrorText);
  }
}

}  // namespace game
