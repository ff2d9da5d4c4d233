/*
 * Fills the leaderboard panel with one page of places and, separately, the player's own status
 * line. CallGetScores opens the panel and starts both paths; each pings the server first and sends
 * its request if that worked. The paging methods move leaderboardRankStart and start GetScores,
 * which formats the page. The paths share knownRank_: the status answer sets it, and GetScores
 * uses it to mark the player's row, so a page formatted before that answer has no mark.
 * lastPlaces_ carries tied ranks from page to page.
 */
#include "game/online/HighScoreDownloader.h"

#include <algorithm>
#include <array>
#include <optional>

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

// Each endpoint has its own secret: secretKey goes with the page request, secretKey2 with the rank
// request. Swapping them would sign a request with the wrong one.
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

// Starts from a clean panel. The remembered last places are dropped because the scores may have
// changed since the panel was last open, and an old one could give a wrong tied rank.
void HighScoreDownloader::CallGetScores() {
  Show(nextButton, false);
  Show(prevButton, false);
  Show(pageTryAgainButton, false);
  lastPlaces_.clear();
  Write(leaderboardRankText, "");
  Write(leaderboardScoreText, "");
  Write(leaderboardTotalScoresText, "");
  DisplayUserInfo();
  leaderboardRankStart = 0;
  StartTask(DownloadScores());
}

// The offset moves before the request and stays moved if it fails, so RetryPage asks for the page
// the player wanted.
void HighScoreDownloader::NextPageGetScores() {
  leaderboardRankStart += kPageSize;
  Show(prevButton, true);
  StartTask(GetScores());
}

// Expects to be at least one page in, since the offset is not clamped. Hiding the button at offset
// 0 keeps the player from stepping below it.
void HighScoreDownloader::PrevPageGetScores() {
  leaderboardRankStart -= kPageSize;
  Show(nextButton, true);
  if (leaderboardRankStart == 0) Show(prevButton, false);
  StartTask(GetScores());
}

void HighScoreDownloader::MyRankGetScores() {
  if (knownRank_ < 1) return;
  // Integer division rounds down to the start of the page. With ten places a page, rank 27 gives
  // 26 / 10 * 10 = 20, the page of ranks 21 to 30; rank 30 gives 20 as well, and rank 31 gives 30.
  leaderboardRankStart = (knownRank_ - 1) / kPageSize * kPageSize;
  Show(pageTryAgainButton, false);
  Show(prevButton, leaderboardRankStart > 0);
  Show(nextButton, true);  // the answer's total hides it on the last page
  StartTask(GetScores());
}

// Forgets the old rank first, so neither the my-rank button nor the row mark can use the rank of a
// previous name or score. Without a username no status request is made.
void HighScoreDownloader::DisplayUserInfo() {
  knownRank_ = 0;
  Show(myRankButton, false);
  if (!dataControllerScript || dataControllerScript->GetUserName().empty()) {
    Show(noUserButton, true);
    Show(userStatsPanel, false);
    return;
  }
  Show(noUserButton, false);
  Show(userStatsPanel, true);
  // Until the status is known the name cannot be changed from here.
  Show(tryAgainButton, false);
  Show(changeUserButton, false);
  StartTask(CallLoadUserStatus());
}

void HighScoreDownloader::RetryPage() {
  Show(pageTryAgainButton, false);
  StartTask(RetryPageTask());
}

// Pings again before asking for the page. Passing true makes GetScores set both paging buttons
// itself, because PageFailed had hidden them.
engine::Task HighScoreDownloader::RetryPageTask() {
  if (!internetCheck) co_return;
  co_await internetCheck->PingInternetLeaderboards(leaderboardUsernameText);
  if (!internetCheck->GetVelmoraSuccess()) {
    PageFailed();
    co_return;
  }
  StartTask(GetScores(true));
}

// Leaves leaderboardRankStart alone, so the try-again button repeats the same page.
void HighScoreDownloader::PageFailed() {
  Show(nextButton, false);
  Show(prevButton, false);
  Show(pageTryAgainButton, true);
}

engine::Task HighScoreDownloader::DownloadScores() {
  if (!internetCheck) co_return;
  co_await internetCheck->PingInternetLeaderboards(leaderboardUsernameText);
  if (!internetCheck->GetVelmoraSuccess()) {  // the check's text stays in the column
    PageFailed();
    co_return;
  }
  // Next is shown on trust, before the number of scores is known; GetScores hides it if this page
  // turns out to be the last.
  Show(nextButton, true);
  Show(prevButton, false);
  StartTask(GetScores());
}

// Loads the page at leaderboardRankStart and writes it as three parallel columns, so each shown
// row adds one line to each of them. With restorePaging false it can hide the next button but
// relies on the caller for showing the buttons.
engine::Task HighScoreDownloader::GetScores(bool restorePaging) {
  Write(leaderboardUsernameText, kLoadingScoresText);
  Write(leaderboardRankText, "");
  Write(leaderboardScoreText, "");
  Show(pageTryAgainButton, false);
  if (!dataControllerScript) co_return;
  // An outdated game is told to update, and no request is sent.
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

  // The forbidden test sits inside this branch and changes the wording; both cases end in
  // PageFailed.
  if (answer.isTransportFailure()) {
    Write(leaderboardUsernameText,
          answer.isForbidden() ? online::WithSupportAddress(kForbiddenPrefix) : std::string(kListErrorText));
    PageFailed();
    co_return;
  }
  if (answer.isDatabaseFailure()) {
    Write(leaderboardUsernameText, online::WithSupportAddress(kDatabasePrefix));
    PageFailed();
    co_return;
  }
  const std::vector<std::string> lines = answer.Lines();
  // The first line is the total number of scores, not a place. If it is unreadable or negative,
  // the page is refused before any column is built.
  const std::optional<int> total = ServerAnswer::ParseInt32(lines.front());
  if (!total || *total < 0) {
    Write(leaderboardUsernameText, kListErrorText);
    PageFailed();
    co_return;
  }
  std::string usernames = kUsernameHeading;
  std::string ranks = kRankHeading;
  std::string scores = kScoreHeading;
  // The place above this page's first, when the player saw it.
  std::optional<LastPlace> above;
  // Keys are page offsets, so the page at 20 looks up 10. If the player jumped here by rank and
  // did not see that page, nothing is found and the first row simply gets its position as rank.
  if (const auto it = lastPlaces_.find(rankStart - kPageSize); rankStart > 0 && it != lastPlaces_.end()) {
    above = it->second;
  }
  // A page holds ten places after the total: whatever a server sends beyond
  // them is not read. A line that is not "name TAB score" shows nothing but
  // keeps its place, so the lines after it keep their ranks.
  const std::size_t end = std::min(lines.size(), static_cast<std::size_t>(kPageSize) + 1);
  const std::string ownName = dataControllerScript->GetUserName();
  bool ownMarked = false;
  for (std::size_t i = 1; i < end; ++i) {
    const std::vector<std::string> fields = ServerAnswer::Split(lines[i], '\t');
    if (fields.size() != 2) continue;
    long long rank = static_cast<long long>(rankStart) + static_cast<long long>(i);
    if (above && above->score == fields[1]) rank = above->rank;
    // Stores the shared rank rather than the position, so a run of ties keeps the rank of its
    // first row however long it is.
    above = LastPlace{fields[1], rank};
    // The player's best: their name at the rank the status line has (a
    // player may keep several scores).
    const bool own = !ownMarked && knownRank_ > 0 && rank == knownRank_ && fields[0] == ownName;
    // Once a row is marked, the later ones are not, even if they tie with it under the same name.
    ownMarked = ownMarked || own;
    const std::string open = own ? kOwnRowOpen : "";
    const std::string close = own ? kOwnRowClose : "";
    ranks += open + protocol::FormatInt(rank) + close + "\n";
    usernames += open + fields[0] + close + "\n";
    scores += open + fields[1] + close + "\n";
  }
  // Remembered under this page's own offset for the page after it.
  if (above) lastPlaces_[rankStart] = *above;
  Write(leaderboardUsernameText, std::move(usernames));
  Write(leaderboardRankText, std::move(ranks));
  Write(leaderboardScoreText, std::move(scores));
  Write(leaderboardTotalScoresText, kTotalPrefix + protocol::FormatInt(*total));
  // True if a place exists beyond this page: at offset 20 with ten a page, a total of 31 gives
  // true and 30 gives false. The sum is made in long long so that it cannot overflow an int.
  const bool more = static_cast<long long>(*total) >= static_cast<long long>(rankStart) + kPageSize + 1;
  if (restorePaging) {
    // A page loaded by its try-again: the paging the failure had hidden.
    Show(prevButton, rankStart > 0);
    Show(nextButton, more);
  } else if (!more) {
    Show(nextButton, false);
  }
}

// If the ping fails, no status request follows, and the change-name button stays hidden as
// DisplayUserInfo left it.
engine::Task HighScoreDownloader::CallLoadUserStatus() {
  if (!internetCheck) co_return;
  co_await internetCheck->PingInternet(userStatusText);
  if (internetCheck->GetVelmoraSuccess()) StartTask(LoadUserStatus());
}

// Dereferences dataControllerScript without a test, so callers have to check it first, as
// LoadUserStatus does.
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
  // The score goes first, then the name. It is formatted with protocol::FormatDouble here, while
  // StatusLine uses the culture's format for the screen; the two should not be mixed.
  const std::array<std::string, 2> values = {protocol::FormatDouble(dataControllerScript->GetHighScore()),
                                             dataControllerScript->GetUserName()};
  const ServerAnswer answer(
      co_await SendRequest(*this, BuildRequestUrl(dataControllerScript->leaderboardURL,
                                                  Endpoint::kGetLeaderboardRankOneScore, values, secretKey2)));

  if (answer.isTransportFailure()) {
    // The status stays unknown: no change of name from here (DisplayUserInfo
    // hid both buttons).
    Write(userStatusText, answer.isForbidden() ? kStatusForbiddenText : kStatusErrorText);
    co_return;
  }
  const std::string_view body = answer.trimmedBody();
  if (answer.isDatabaseFailure()) {
    Write(userStatusText, StatusLine(kRankError));
    Show(nextButton, false);
    Show(prevButton, false);
  } else if (body == "-1") {
    // Has to be tested before the number branch, where "-1" would be taken for a rank and shown as
    // one.
    Write(userStatusText, kStatusNotFoundText);
    Show(tryAgainButton, true);
    Show(changeUserButton, false);
  } else if (const std::optional<int> rank = ServerAnswer::ParseInt32(body)) {
    Write(userStatusText, StatusLine(kRankPrefix + std::string(body)));
    Show(tryAgainButton, false);
    Show(changeUserButton, true);
    // A number below 1 is still shown in the status line, but knownRank_ stays 0, so there is no
    // jump button and no marked row.
    if (*rank >= 1) {
      knownRank_ = *rank;
      Show(myRankButton, true);
    }
  } else {
    // The answer was neither a known code nor a number: the rank is shown as an error, yet the
    // name can still be changed.
    Write(userStatusText, StatusLine(kRankError));
    Show(tryAgainButton, false);
    Show(changeUserButton, true);
  }
}

}  // namespace game
