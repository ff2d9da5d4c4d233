// HighScoreUploader: the end panel's score upload and its two leaderboard
// ranks (the run's score and the player's high score). It sits on the run
// controller's object; GameController starts PostScores at the end of every
// run, and its re-submission operations start it again from the end panel's
// buttons.
//
// PostScores: no username -> the no-user button, nothing sent; server not
// reachable or game outdated -> a text, nothing sent; else the unsent run
// replays (RunSubmitter, their answers awaited a few seconds at most), the
// upload, then (not awaited) GetLeaderboardRanks, which is sent even after a
// failed upload (its texts then land in the hidden rank lines).
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class CheckInternetConnection;
class DataController;
class GameController;
class HighScoreDownloader;
class ServerAnswer;

class HighScoreUploader : public engine::Component {
 public:
  HighScoreUploader();

  // Scene wiring.
  engine::SceneObject* finalScoreLeaderboardObj = nullptr;  // rank line of the run's score
  engine::SceneObject* highScoreLeaderboardObj = nullptr;   // rank line of the high score
  engine::SceneObject* dataControllerObj = nullptr;  // DataController, HighScoreDownloader, CheckInternetConnection
  engine::SceneObject* noUserButton = nullptr;       // shown instead of the rank lines without a username
  engine::SceneObject* connectionErrorPanel = nullptr;
  engine::Label* connectionErrorText = nullptr;
  engine::SceneObject* uploadHighScoreButton = nullptr;     // the server does not find the high score
  engine::SceneObject* connectionTryAgainButton = nullptr;  // after a failed upload

  std::string secretKey;   // signs updateScore.php
  std::string secretKey2;  // signs getLeaderboardRanks.php
  DataController* dataControllerScript = nullptr;
  engine::Label* finalScoreLeaderboardText = nullptr;
  engine::Label* highScoreLeaderboardText = nullptr;
  HighScoreDownloader* hsDownloader = nullptr;
  CheckInternetConnection* internetCheck = nullptr;
  GameController* gameControllerScript = nullptr;  // on the same object: the run's score

  static constexpr const char* kRankLoadingText = "Leaderboard rank: Loading...";
  static constexpr const char* kTermsNotAgreedText =
      "Playing offline: your scores stay on this device until you agree to the terms.";
  static constexpr const char* kServerUnreachablePrefix =
      "Can't connect to high scores server. If problem persists, please contact us at ";
  static constexpr const char* kNoInternetText =
      "Please check your internet connection settings and try again to upload score.";
  static constexpr const char* kUpdateText = "Please update your game to upload high scores.";
  static constexpr const char* kBannedPrefix =
      "Upload failed: Username banned for violating our Terms and Conditions. If you believe this is an error, "
      "please contact us at ";
  static constexpr const char* kUploadErrorText = "There was an error uploading your score.";
  static constexpr const char* kForbiddenPrefix =
      "Unable to connect to server due to unusual activity. If this issue persists and you believe it is an "
      "error, please contact us at ";
  static constexpr const char* kRankForbiddenText = "Leaderboard rank: Unable to connect to server";
  static constexpr const char* kRankDownloadErrorText = "Leaderboard rank: Error downloading leaderboards";
  static constexpr const char* kRankUnavailableText =
      "Leaderboard rank: Unavailable \n(Only your top ten best scores are uploaded)";
  static constexpr const char* kRankNotFoundText = "Leaderboard rank: Error - score not found.";
  static constexpr const char* kRankPrefix = "Leaderboard rank: ";
  static constexpr const char* kRankFindErrorText = "Leaderboard rank: Error finding rank.";

  // An upload's answer, first match wins: "-2" banned; a storage failure;
  // "1" or "-1" without a transport error accepted; a 403 refusal; else
  // failed. Both uploaders read it so.
  enum class Upload { kBanned, kStorage, kAccepted, kForbidden, kFailed };
  static Upload ReadUpload(const ServerAnswer& answer);
  // The upload request of `score` under the record's username.
  static std::string UploadUrl(const DataController& data, double score, const std::string& secret);

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  // Uploads one score, then starts GetLeaderboardRanks.
  engine::Task PostScores(double score);
  // True when the player has no username: shows the no-user button and
  // hides the rank lines; otherwise the reverse.
  bool CheckUserName();
  // The silent two-step reachability check, as a task of this component.
  engine::Task RunUploaderPing();
  void CallGetLeaderboardRanks();
  // Asks for both ranks and writes the two rank lines.
  engine::Task GetLeaderboardRanks();

 private:
  void ShowRankLines(bool shown);
  void ShowError(std::string text, bool tryAgain);
};

}  // namespace game
