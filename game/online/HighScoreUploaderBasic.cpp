/*
 * Re-sends the stored high score from the leaderboard screen as a chain of coroutines: the
 * button's entry point starts a task that uploads first and then has the downloader reload,
 * whatever the upload brought. URL building and the reading of the answer come from
 * HighScoreUploader's static functions. Results appear only in the shared labels and in two
 * buttons, of which one is shown and the other hidden.
 */
#include "game/online/HighScoreUploaderBasic.h"

#include "game/data/DataController.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/HighScoreUploader.h"
#include "game/online/PanelText.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"

namespace game {

using online::Show;
using online::Write;
using protocol::Endpoint;

HighScoreUploaderBasic::HighScoreUploaderBasic() : secretKey(BuildSecret(Endpoint::kUpdateScore)) {}

void HighScoreUploaderBasic::Start() {
  dataControllerScript = Get<DataController>();
  highScoreDownloaderScript = Get<HighScoreDownloader>();
}

void HighScoreUploaderBasic::CallResubmitNewScore() {
  if (dataControllerScript && dataControllerScript->GetHighScore() > 0) {
    StartTask(SubmitHighScore(dataControllerScript->GetHighScore()));
  }
}

engine::Task HighScoreUploaderBasic::SubmitHighScore(double highScore) {
  co_await PostScoresBasic(highScore);
  // Also reached after the early returns in PostScoresBasic, so a message written there may be
  // overwritten by the reload, which uses the same labels.
  if (highScoreDownloaderScript) highScoreDownloaderScript->CallGetScores();
}

engine::Task HighScoreUploaderBasic::PostScoresBasic(double score) {
  Write(leaderboardUsernameText, kLoadingText);
  Write(leaderboardRankText, "");
  Write(leaderboardScoreText, "");
  if (!dataControllerScript || dataControllerScript->GetUserName().empty()) co_return;
  if (!dataControllerScript->GetIsUpdated()) {
    Write(leaderboardUsernameText, kUpdateText);
    co_return;
  }
  using Upload = HighScoreUploader::Upload;
  const ServerAnswer answer(
      co_await SendRequest(*this, HighScoreUploader::UploadUrl(*dataControllerScript, score, secretKey)));
  switch (HighScoreUploader::ReadUpload(answer)) {
    case Upload::kAccepted:
      Show(tryAgainButton, false);
      Show(changeUserButton, true);
      // Leaves before the two lines after the switch, which set the buttons the opposite way for
      // every other outcome.
      co_return;
    case Upload::kBanned: Write(leaderboardUsernameText, online::WithSupportAddress(kBannedPrefix)); break;
    case Upload::kForbidden: Write(leaderboardUsernameText, online::WithSupportAddress(kForbiddenPrefix)); break;
    case Upload::kStorage:  // the reload that follows tells of the storage
    case Upload::kFailed: break;
  }
  Show(tryAgainButton, true);
  Show(changeUserButton, false);
}

}  // namespace game
