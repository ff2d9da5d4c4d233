/*
 * Fills the leaderboard screen: three column labels that together form one page of the list, and a
 * status line for the player. Each request is signed with its endpoint's own secret, and its
 * answer is tested for transport failure first, then database failure, then content.
 * leaderboardRankStart holds the paging position; the button handlers move it and GetScores copies
 * it before suspending. The page and status chains both touch nextButton and prevButton, since a
 * database failure in either hides the two.
 */
#include "game/online/HighScoreDownloader.h"

#include <array>

#include "game/data/Culture.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/PanelText.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "protocol/RequestHash.h"
#include "protocol/TextForms.h"

namespace game {

using online::Show;
using online::Write;
using protocol::Endpoint;

HighScoreDownloader::HighScoreDownloader()
    : secretKey(BuildSecret(Endpoint::kGetLeaderboardScoresByPage)),
      secretKey2(BuildSecret(Endpoint::kGetLeaderboardRankOneScore)) {}

void HighScoreDownloader::Awake() {
  dataControllerScript = Get<DataController>();
  internetCheck = Get<CheckInternetConnection>();
}

std::string HighScoreDownloader::SHA256String(const std::string& strToEncrypt) const {
  return protocol::Sha256Hex(strToEncrypt);
}

// The offset goes back to 0 before DownloadScores starts, because GetScores later takes its page
// from that field. Both page buttons stay hidden until the server is known to be reachable.
void HighScoreDownloader::CallGetScores() {
  Show(nextButton, false);
  Show(prevButton, false);
  Write(leaderboardRankText, "");
  Write(leaderboardScoreText, "");
  Write(leaderboardTotalScoresText, "");
  DisplayUserInfo();
  leaderboardRankStart = 0;
  StartTask(DownloadScores());
}

// There is no upper bound here. What stops paging past the end is GetScores hiding nextButton on
// the last page.
void HighScoreDownloader::NextPageGetScores() {
  leaderboardRankStart += kPageSize;
  Show(prevButton, true);
  StartTask(GetScores());
}

// Relies on prevButton being hidden at offset 0, since nothing here stops the offset from going
// negative. Steps of kPageSize from 0 come back to exactly 0, which makes the equality test
// enough. nextButton is shown again because the page being left may have been the last one.
void HighScoreDownloader::PrevPageGetScores() {
  leaderboardRankStart -= kPageSize;
  Show(nextButton, true);
  if (leaderboardRankStart == 0) Show(prevButton, false);
  StartTask(GetScores());
}

void HighScoreDownloader::DisplayUserInfo() {
  if (!dataControllerScript || dataControllerScript->GetUserName().empty()) {
    Show(noUserButton, true);
    Show(userStatsPanel, false);
    return;
  }
  Show(noUserButton, false);
  Show(userStatsPanel, true);
  StartTask(CallLoadUserStatus());
}

engine::Task HighScoreDownloader::DownloadScores() {
  if (!internetCheck) co_return;
  co_await internetCheck->PingInternetLeaderboards(leaderboardUsernameText);
  if (!internetCheck->GetVelmoraSuccess()) co_return;  // the check's text stays in the column
  // Shown before the size of the list is known; GetScores hides it again if the first page is also
  // the last.
  Show(nextButton, true);
  Show(prevButton, false);
  StartTask(GetScores());
}

engine::Task HighScoreDownloader::GetScores() {
  Write(leaderboardUsernameText, kLoadingScoresText);
  Write(leaderboardRankText, "");
  Write(leaderboardScoreText, "");
  if (!dataControllerScript) co_return;
  if (!dataControllerScript->GetIsUpdated()) {
    Write(leaderboardUsernameText, kUpdateText);
    Show(nextButton, false);
    co_return;
  }
  // The offset this request is for: a later page press may move the field
  // while the answer is on its way.
  const int rankStart = leaderboardRankStart;
  const std::array<std::string, 1> values = {protocol::FormatInt(rankStart)};
  const ServerAnswer answer(
      co_await SendRequest(*this, BuildRequestUrl(dataControllerScript->highScoreURL,
                                                  Endpoint::kGetLeaderboardScoresByPage, values, secretKey)));

  if (answer.isTransportFailure()) {
    if (answer.isForbidden()) {
      Write(leaderboardUsernameText, online::WithSupportAddress(kForbiddenPrefix));
      Show(nextButton, false);
    } else {
      Write(leaderboardUsernameText, kListErrorText);
    }
    co_return;
  }
  if (answer.isDatabaseFailure()) {
    Write(leaderboardUsernameText, online::WithSupportAddress(kDatabasePrefix));
    Show(nextButton, false);
    Show(prevButton, false);
    co_return;
  }
  const std::vector<std::string> lines = answer.Lines();
  // The first line of the answer is the total number of scores, and the entries follow from index
  // 1. Without a readable total the whole page is rejected.
  const std::optional<int> total = ServerAnswer::ParseInt32(lines.front());
  if (!total) {
    Write(leaderboardUsernameText, kListErrorText);
    co_return;
  }
  // The three labels are matched up only by line breaks, so each gets one heading and then exactly
  // one row for each accepted entry.
  std::string usernames = kUsernameHeading;
  std::string ranks = kRankHeading;
  std::string scores = kScoreHeading;
  // A line that is not "name TAB score" shows nothing but keeps its place,
  // so the lines after it keep their ranks.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = ServerAnswer::Split(lines[i], '\t');
    if (fields.size() != 2) continue;
    // Entries start at index 1, so offset plus index is the rank: at offset 10 the third entry
    // gets 13. The sum is made in long long so that it cannot overflow int.
    ranks += protocol::FormatInt(static_cast<long long>(rankStart) + static_cast<long long>(i)) + "\n";
    usernames += fields[0] + "\n";
    scores += fields[1] + "\n";
  }
  Write(leaderboardUsernameText, std::move(usernames));
  Write(leaderboardRankText, std::move(ranks));
  Write(leaderboardScoreText, std::move(scores));
  Write(leaderboardTotalScoresText, kTotalPrefix + protocol::FormatInt(*total));
  // Next is useful only if a score exists beyond this page. At offset 10 a total of 20 is below 21
  // and hides the button, while a total of 21 keeps it for rank 21.
  if (static_cast<long long>(*total) < static_cast<long long>(rankStart) + kPageSize + 1) Show(nextButton, false);
}

engine::Task HighScoreDownloader::CallLoadUserStatus() {
  if (!internetCheck) co_return;
  co_await internetCheck->PingInternet(userStatusText);
  if (internetCheck->GetVelmoraSuccess()) StartTask(LoadUserStatus());
}

// Reads dataControllerScript without a null test, so callers must have made one, as LoadUserStatus
// does. The score is formatted by culture for display, whereas the request uses the protocol form.
std::string HighScoreDownloader::StatusLine(const std::string& rankPart) const {
  return dataControllerScript->GetUserName() + kHighScoreSeparator +
         culture::FormatDouble(dataControllerScript->GetHighScore()) + rankPart;
}

engine::Task HighScoreDownloader::LoadUserStatus() {
  Write(userStatusText, kStatusLoadingText);
  if (!dataControllerScript) co_return;
  if (!dataControllerScript->GetIsUpdated()) {
    Write(userStatusText, StatusLine(kRankUnknown));
    Show(tryAgainButton, false);
    Show(changeUserButton, false);
    co_return;
  }
  const std::array<std::string, 2> values = {protocol::FormatDouble(dataControllerScript->GetHighScore()),
                                             dataControllerScript->GetUserName()};
  const ServerAnswer answer(
      co_await SendRequest(*this, BuildRequestUrl(dataControllerScript->leaderboardURL,
                                                  Endpoint::kGetLeaderboardRankOneScore, values, secretKey2)));

  if (answer.isTransportFailure()) {
    Write(userStatusText, answer.isForbidden() ? kStatusForbiddenText : kStatusErrorText);
    co_return;
  }
  // The view points into the answer, which stays alive to the end of the task. "-1" has to be
  // compared before ParseInt32 is tried, because it is a valid integer and would be shown as a
  // rank.
  const std::string_view body = answer.trimmedBody();
  if (answer.isDatabaseFailure()) {
    Write(userStatusText, StatusLine(kRankError));
    Show(nextButton, false);
    Show(prevButton, false);
  } else if (body == "-1") {
    Write(userStatusText, kStatusNotFoundText);
    Show(tryAgainButton, true);
    Show(changeUserButton, false);
  } else if (ServerAnswer::ParseInt32(body)) {
    Write(userStatusText, StatusLine(kRankPrefix + std::string(body)));
    Show(tryAgainButton, false);
    Show(changeUserButton, true);
  } else {
    // An answer that is no number still brings up changeUserButton, as a rank does; only the "-1"
    // case offers tryAgainButton.
    Write(userStatusText, StatusLine(kRankError));
    Show(tryAgainButton, false);
    Show(changeUserButton, true);
  }
}

}  // namespace game
