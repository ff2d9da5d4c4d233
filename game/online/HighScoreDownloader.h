// HighScoreDownloader: the leaderboard browser, and the lender of the
// request hash function to every online component (they call SHA256String
// through the reference they hold). It sits on the object that carries
// DataController and CheckInternetConnection.
//
// Opening the screen (CallGetScores) starts two independent chains that may
// end in either order:
//   page:   DownloadScores (reachability, texts in the username column) -> GetScores
//   status: CallLoadUserStatus (reachability, texts in the status line) -> LoadUserStatus
// A page is ten places from rank leaderboardRankStart + 1; paging moves the
// offset by 10 and sends no new reachability check. Once the status line
// knows the player's rank, myRankButton jumps to the page holding it the
// same way, and the player's best row is drawn in gold on any page loaded
// while the rank is known. The page buttons'
// visibility is the paging state the player sees. After a page that could
// not be loaded (no server, an error answer) the paging buttons hide and
// pageTryAgainButton loads the same page again, after a new reachability
// check.
//
// Places with equal scores share a rank, the server's rule: 1 + the number of
// greater scores. A page knows the scores above it only through the page
// before it, which the player always saw first (opening starts at the first
// page, and paging moves by one page), so the last place of each page shown
// is kept to rank a tie that crosses the page boundary. A page reached by
// the my-rank button may come without the page before it; its first places
// are then ranked by position.
//
// In a scene without the leaderboard screen (the run) the labels and buttons
// stay unset and only SHA256String is used; every operation tolerates that.
#pragma once

#include <map>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class CheckInternetConnection;
class DataController;

class HighScoreDownloader : public engine::Component {
 public:
  HighScoreDownloader();

  // Scene wiring.
  engine::Label* leaderboardRankText = nullptr;      // rank column
  engine::Label* leaderboardUsernameText = nullptr;  // username column; also the page's loading and error texts
  engine::Label* leaderboardScoreText = nullptr;     // score column
  engine::Label* leaderboardTotalScoresText = nullptr;
  engine::SceneObject* noUserButton = nullptr;  // shown instead of the status line without a username
  engine::Label* userStatusText = nullptr;      // the player's status line
  engine::SceneObject* userStatsPanel = nullptr;
  engine::SceneObject* tryAgainButton = nullptr;    // the server does not find the player's high score
  engine::SceneObject* changeUserButton = nullptr;  // the player's rank has been loaded
  engine::SceneObject* nextButton = nullptr;
  engine::SceneObject* prevButton = nullptr;
  engine::SceneObject* pageTryAgainButton = nullptr;  // loads the page again after it failed
  engine::SceneObject* myRankButton = nullptr;  // shown while the player's rank is known

  std::string secretKey;   // signs getLeaderboardScoresByPage.php
  std::string secretKey2;  // signs getLeaderboardRankOneScore.php
  DataController* dataControllerScript = nullptr;  // on the same object
  CheckInternetConnection* internetCheck = nullptr;  // on the same object
  int leaderboardRankStart = 0;  // 0 shows ranks 1 to 10, 10 ranks 11 to 20, ...

  static constexpr int kPageSize = 10;
  static constexpr const char* kLoadingScoresText = "Loading Scores...";
  static constexpr const char* kUpdateText = "Please update your game to view leaderboards.";
  static constexpr const char* kListErrorText = "There was an error getting the list of scores.";
  static constexpr const char* kForbiddenPrefix =
      "Unable to connect to server due to unusual activity.\n\nIf this issue persists and you believe it is an "
      "error,\n please contact us at ";
  static constexpr const char* kDatabasePrefix =
      "Unable to connect to database.\n\nIf this issue persists, please contact us at ";
  static constexpr const char* kUsernameHeading = "<b>Username</b>\n<size=8>\n</size>";
  static constexpr const char* kRankHeading = "<b>Rank</b>\n<size=8>\n</size>";
  static constexpr const char* kScoreHeading = "<b>Score</b>\n<size=8>\n</size>";
  static constexpr const char* kTotalPrefix = "Total Scores: ";
  static constexpr const char* kStatusLoadingText = "Loading...";
  static constexpr const char* kStatusForbiddenText = "Connection failure.";
  static constexpr const char* kStatusErrorText = "Error getting user information from server.";
  static constexpr const char* kStatusNotFoundText =
      "Error downloading your leaderboard rank - high score not found.";
  static constexpr const char* kHighScoreSeparator = "    High Score: ";
  static constexpr const char* kRankUnknown = "    Rank: unknown";
  static constexpr const char* kRankError = "    Rank: Error";
  static constexpr const char* kRankPrefix = "    Rank: ";
  // The player's own row on a page: bold, in gold.
  static constexpr const char* kOwnRowOpen = "<b><color=#C8901E>";
  static constexpr const char* kOwnRowClose = "</color></b>";

  void Awake() override;

  // Opens the screen: the first page and the status line.
  void CallGetScores();
  void NextPageGetScores();
  void PrevPageGetScores();
  // The status line, or the no-user button without a username.
  void DisplayUserInfo();
  // The page try-again button: a new reachability check, then the same page.
  void RetryPage();
  // The my-rank button: the page holding the player's rank from the status
  // line, loaded as paging loads a page.
  void MyRankGetScores();
  // The player's rank from the status line; 0 while it is not known.
  int KnownRank() const { return knownRank_; }

  engine::Task DownloadScores();
  // `restorePaging`: the page is loaded by its try-again, after a failure
  // hid the paging buttons.
  engine::Task GetScores(bool restorePaging = false);
  engine::Task CallLoadUserStatus();
  engine::Task LoadUserStatus();

  // The 64-character lower-case hexadecimal SHA-256 of the text's UTF-8
  // bytes: the request hash of a request's concatenated values and secret.
  // Reads no state of the component.
  std::string SHA256String(const std::string& strToEncrypt) const;

 private:
  // The status line: username, high score, then `rankPart`.
  std::string StatusLine(const std::string& rankPart) const;
  engine::Task RetryPageTask();
  // The page could not be shown: no paging, the page's try-again instead.
  void PageFailed();

  // The last place of a page shown, by the page's rank offset.
  struct LastPlace {
    std::string score;
    long long rank = 0;
  };
  std::map<int, LastPlace> lastPlaces_;
  int knownRank_ = 0;
};

}  // namespace game
