// HighScoreUploaderBasic: the leaderboard screen's re-upload of the stored
// high score (its status line's retry button), without a reachability check
// of its own and without ranks; the leaderboard then reloads from its first
// page. It sits on the menu's player-data object beside HighScoreDownloader
// and writes the same column labels.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "game/online/HighScoreUploader.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class DataController;
class HighScoreDownloader;

class HighScoreUploaderBasic : public engine::Component {
 public:
  HighScoreUploaderBasic();

  DataController* dataControllerScript = nullptr;              // on the same object, found before the first frame
  HighScoreDownloader* highScoreDownloaderScript = nullptr;  // on the same object, found before the first frame
  std::string secretKey;  // signs updateScore.php (the same secret as HighScoreUploader.secretKey)
  // Scene wiring: the leaderboard's columns and its status line's buttons.
  engine::Label* leaderboardRankText = nullptr;
  engine::Label* leaderboardUsernameText = nullptr;
  engine::Label* leaderboardScoreText = nullptr;
  engine::SceneObject* tryAgainButton = nullptr;
  engine::SceneObject* changeUserButton = nullptr;

  static constexpr const char* kLoadingText = "Loading leaderboards...";
  static constexpr const char* kUpdateText = "Please update your game to view leaderboards.";
  // The same texts as the end panel's upload.
  static constexpr const char* kBannedPrefix = HighScoreUploader::kBannedPrefix;
  static constexpr const char* kForbiddenPrefix = HighScoreUploader::kForbiddenPrefix;

  void Start() override;

  // For the retry button: re-uploads a stored high score above 0.
  void CallResubmitNewScore();
  // Uploads, then reloads the leaderboard (HighScoreDownloader.CallGetScores).
  engine::Task SubmitHighScore(double highScore);
  // Uploads one score: no reachability check, no ranks.
  engine::Task PostScoresBasic(double score);
};

}  // namespace game
