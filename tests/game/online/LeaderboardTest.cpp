// The leaderboard screen on the scripted network: pages and paging, every
// page and status answer, the reachability and version stops, the status
// line's retry (the basic re-upload) and the no-username button.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/HighScoreUploaderBasic.h"
#include "game/online/OnlineReport.h"
#include "game/scenes/Scenes.h"
#include "protocol/RequestHash.h"
#include "tests/game/online/OnlineFixture.h"

namespace onlinetest {
namespace {

using game::HighScoreDownloader;

// The tests open the leaderboard from the main menu over a scripted network and compare what the
// screen shows, and often what it sent, with what the answer calls for. A test scripts answers by
// URL, loads the menu, clicks buttons by object name, lets the game settle and then reads texts,
// visibility and request URLs. A scripted answer keeps serving its URL until a later one replaces
// it, so paging can reuse a body and a test can change the outcome between two clicks. Scripts
// must therefore be in place before the click that triggers the request.
const std::string kPage = game::config::kHighScoreUrl;
const std::string kOwnRank = game::config::kLeaderboardUrl;
const std::string kUpload = game::config::kUpdateScoreUrl;
const std::string kVersion = game::config::kVersionUrl;

// A page body: the total, then "nameN TAB score" for ranks from..to.
std::string PageBody(int total, int from, int to, const std::string& tail = "") {
  // The total is independent of the lines that follow, so a test can announce more places than it
  // sends. Scores fall by one per rank and never tie, which keeps each rank equal to its place.
  // PageBody(25, 1, 3) gives the total 25, then cat1 with 4999, cat2 with 4998 and cat3 with 4997,
  // without a final line break.
  std::string body = std::to_string(total);
  for (int r = from; r <= to; ++r) body += "\ncat" + std::to_string(r) + "\t" + std::to_string(5000 - r);
  return body + tail;
}

// Turns the literal into a std::string so that the expectations can append the rows with +, which
// two string literals do not allow.
std::string Heading(const char* heading) { return heading; }

class LeaderboardTest : public OnlineFixture {
 protected:
  // The record must be seeded before a scene loads, since the expected status lines and signed
  // requests are built from tabbycat and 1500. With the version answer "0" the pages still load. A
  // test that calls ClearScripts loses this answer and has to script it again if it wants it.
  void SetUp() override {
    SeedRecord("tabbycat", 1500);
    net().On(kVersion, Answer::Body("0"));
  }
  // Both answers are scripted before the scene loads, and the panel is opened by its button as a
  // player would. A failed ASSERT in here leaves this helper only, and the calling test runs on.
  // Calling it again in one test loads the menu afresh, which the table tests use to start each
  // case from a new scene.
  void OpenLeaderboard(Answer page, Answer ownRank = Answer::Body("42")) {
    net().On(kPage, std::move(page));
    net().On(kOwnRank, std::move(ownRank));
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("LeaderboardButton"));
    Settle();
  }
  std::string Ranks() { return Text("LeaderboardRankText"); }
  std::string Names() { return Text("LeaderboardUsernameText"); }
  std::string Scores() { return Text("LeaderboardScoreText"); }
  std::string Status() { return Text("UserStatusText"); }
};

TEST_F(LeaderboardTest, TheFirstPageFillsTheThreeColumns) {
  OpenLeaderboard(Answer::Body(PageBody(25, 1, 3)));
  EXPECT_EQ(Ranks(), Heading("<b>Rank</b>\n<size=8>\n</size>") + "1\n2\n3\n");
  EXPECT_EQ(Names(), Heading("<b>Username</b>\n<size=8>\n</size>") + "cat1\ncat2\ncat3\n");
  EXPECT_EQ(Scores(), Heading("<b>Score</b>\n<size=8>\n</size>") + "4999\n4998\n4997\n");
  EXPECT_EQ(Text("LeaderboardTotalScoresText"), "Total Scores: 25");
  // Next depends on the announced total and not on the three lines received: 25 is not below 0 +
  // 11.
  EXPECT_TRUE(Shown("LeaderboardNextButton"));
  EXPECT_FALSE(Shown("LeaderboardPrevButton"));
  const std::string secret(game::config::kSecretScoresByPage);
  ASSERT_EQ(Sent(kPage).size(), 1u);
  // The hash covers the bare start value followed by the secret, not the query text, so for the
  // first page it is taken over "0" and the secret.
  EXPECT_EQ(Sent(kPage)[0], kPage + "rankStart=0&hash=" + protocol::Sha256Hex("0" + secret));
}

TEST_F(LeaderboardTest, PagesOfTenWithTotalsOfTenAndEleven) {
  OpenLeaderboard(Answer::Body(PageBody(10, 1, 10)));
  EXPECT_FALSE(Shown("LeaderboardNextButton"));  // 10 < 0 + 11

  // Closing and reopening within the same scene requests the page again, so the new total counts.
  // With 11 places, 11 < 0 + 11 is false and Next appears.
  net().On(kPage, Answer::Body(PageBody(11, 1, 10)));
  ASSERT_TRUE(Click("LeaderboardCloseButton"));
  ASSERT_TRUE(Click("LeaderboardButton"));
  Settle();
  ASSERT_TRUE(Shown("LeaderboardNextButton"));

  // Counted after the reopening, which may ping, so that the comparison at the end covers just the
  // two paging clicks.
  const std::size_t pings = net().pings().size();
  net().On(kPage, Answer::Body(PageBody(11, 11, 11)));
  ASSERT_TRUE(Click("LeaderboardNextButton"));
  Settle();
  EXPECT_EQ(Ranks(), Heading("<b>Rank</b>\n<size=8>\n</size>") + "11\n");
  // On the second page the same rule reads 11 < 10 + 11, so there is nothing further to page to.
  EXPECT_FALSE(Shown("LeaderboardNextButton"));
  EXPECT_TRUE(Shown("LeaderboardPrevButton"));
  EXPECT_NE(Sent(kPage).back().find("rankStart=10&"), std::string::npos);

  net().On(kPage, Answer::Body(PageBody(11, 1, 10)));
  ASSERT_TRUE(Click("LeaderboardPrevButton"));
  Settle();
  EXPECT_FALSE(Shown("LeaderboardPrevButton"));
  EXPECT_TRUE(Shown("LeaderboardNextButton"));
  EXPECT_NE(Sent(kPage).back().find("rankStart=0&"), std::string::npos);
  // Paging runs no new reachability check.
  EXPECT_EQ(net().pings().size(), pings);
}

// One answer to the first page request and the screen it must leave. The names and ranks are
// compared whole, headings included, because an error text replaces the username column and leaves
// the rank column empty.
struct PageCase {
  const char* name;
  Answer answer;
  std::string names;
  std::string ranks;
  bool next;           // the next button after the answer
  bool retry = false;  // the page's try-again instead of the paging
};

TEST_F(LeaderboardTest, EachPageAnswerEndsAsItsColumns) {
  const std::string user = "<b>Username</b>\n<size=8>\n</size>";
  const std::string rank = "<b>Rank</b>\n<size=8>\n</size>";
  const std::string listError = "There was an error getting the list of scores.";
  // Three outcomes are mixed here. Malformed lines are skipped but use up their place, so "notab"
  // in second position makes cat3 rank 3. A total that is no number, is negative or is missing
  // fails the whole page, while blanks around it are accepted. The redirect carries a well-formed
  // body to show that its status decides and the body is not used.
  const PageCase cases[] = {
      {"a line without a TAB keeps its place", Answer::Body("30\ncat1\t10\nnotab\ncat3\t8"), user + "cat1\ncat3\n",
       rank + "1\n3\n", true},
      {"a final empty line", Answer::Body("30\ncat1\t10\n"), user + "cat1\n", rank + "1\n", true},
      {"three fields", Answer::Body("30\na\tb\tc\ncat2\t9"), user + "cat2\n", rank + "2\n", true},
      {"total with blanks", Answer::Body(" 12 \ncat1\t10"), user + "cat1\n", rank + "1\n", true},
      {"total not a number", Answer::Body("many\ncat1\t10"), listError, "", false, true},
      {"a negative total", Answer::Body("-3\ncat1\t10"), listError, "", false, true},
      {"empty body", Answer::Body(""), listError, "", false, true},
      {"storage", Answer::Body("Connection failed"),
       Mail("Unable to connect to database.\n\nIf this issue persists, please contact us at "), "", false, true},
      {"refused", Answer::Status("HTTP/1.1 403 Forbidden"),
       Mail("Unable to connect to server due to unusual activity.\n\nIf this issue persists and you believe it is an "
            "error,\n please contact us at "),
       "", false, true},
      {"no answer", Answer::TransportError("timeout"), listError, "", false, true},
      {"a redirect is no answer", Answer::Status("HTTP/1.1 301 Moved Permanently", "30\ncat1\t10"), listError, "",
       false, true},
  };
  // ClearScripts also drops the ping and version answers, so they are restored before each case.
  // Without that a case would end in the reachability stop and not in its own answer.
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    Reachable();
    net().On(kVersion, Answer::Body("0"));
    OpenLeaderboard(c.answer);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Ranks(), c.ranks);
    EXPECT_EQ(Shown("LeaderboardNextButton"), c.next);
    EXPECT_EQ(Shown("LeaderboardPageTryAgainButton"), c.retry);
    // These failures happen on the first page, where Prev is hidden after a good answer too. A
    // failure further in is covered by AFailedPageOffersTryAgainInsteadOfPaging.
    if (c.retry) {
      EXPECT_FALSE(Shown("LeaderboardPrevButton"));
    }
  }
}

TEST_F(LeaderboardTest, APageReadsTenPlacesAtMost) {
  // A server sending far more lines than a page holds: the first ten show.
  OpenLeaderboard(Answer::Body(PageBody(5000, 1, 400)));
  EXPECT_EQ(Ranks(), Heading("<b>Rank</b>\n<size=8>\n</size>") + "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
  const std::string names = Names();
  // The line break in the pattern matters: it tells the row cat10 from cat100 and the like, which
  // the oversized body also holds.
  EXPECT_NE(names.find("cat10\n"), std::string::npos);
  EXPECT_EQ(names.find("cat11"), std::string::npos);
}

TEST_F(LeaderboardTest, EqualScoresShareTheirRankAcrossPages) {
  // 1 + the number of greater scores, as the server ranks the status line.
  OpenLeaderboard(Answer::Body("30\na\t900\nb\t500\nc\t500\nd\t400\ne\t300\nf\t300\ng\t300\nh\t200\ni\t120\n"
                               "j\t120"));
  // Traced: 900 is rank 1, the two 500s have one greater score and share 2, and 400 has three
  // greater and gets 4. The three 300s share 5, 200 is 8 and the two 120s share 9.
  EXPECT_EQ(Ranks(), Heading("<b>Rank</b>\n<size=8>\n</size>") + "1\n2\n2\n4\n5\n5\n5\n8\n9\n9\n");
  // The tie goes on over the page's end: place 11 shares rank 9 as well.
  net().On(kPage, Answer::Body("30\nk\t120\nl\t110\nm\t110"));
  // The second body starts with k and does not tell that places 9 and 10 had the same score, so
  // the right rank depends on the page loaded before. After k, l and m have eleven greater scores
  // and share rank 12.
  ASSERT_TRUE(Click("LeaderboardNextButton"));
  Settle();
  EXPECT_EQ(Ranks(), Heading("<b>Rank</b>\n<size=8>\n</size>") + "9\n12\n12\n");
}

TEST_F(LeaderboardTest, AFailedPageOffersTryAgainInsteadOfPaging) {
  // A total of 30 makes three pages, starting at 0, 10 and 20. The same body answers the first
  // Next click as well, since only the buttons matter there. The failure is then scripted for the
  // third page.
  OpenLeaderboard(Answer::Body(PageBody(30, 1, 10)));
  ASSERT_TRUE(Click("LeaderboardNextButton"));
  Settle();
  ASSERT_TRUE(Shown("LeaderboardPrevButton"));
  net().On(kPage, Answer::TransportError("Connection refused"));
  ASSERT_TRUE(Click("LeaderboardNextButton"));
  Settle();
  EXPECT_EQ(Names(), "There was an error getting the list of scores.");
  EXPECT_FALSE(Shown("LeaderboardPrevButton"));
  EXPECT_FALSE(Shown("LeaderboardNextButton"));
  ASSERT_TRUE(Shown("LeaderboardPageTryAgainButton"));
  // The reporter adds the online state to the report, so the button is checked there as well as on
  // the screen.
  app().AddReporter([this](nlohmann::json& report) { game::ReportOnline(app(), report); });
  EXPECT_EQ(nlohmann::json::parse(app().ReportLine())["online"]["leaderboard"]["pageTryAgainButton"], true);

  // The try-again checks the server again and loads the same page (the third).
  const std::size_t pings = net().pings().size();
  net().On(kPage, Answer::Body(PageBody(30, 21, 30)));
  ASSERT_TRUE(Click("LeaderboardPageTryAgainButton"));
  Settle();
  // Unlike paging, which leaves the ping count alone, the try-again runs the reachability check
  // first.
  EXPECT_GT(net().pings().size(), pings);
  // The failed load must not lose the position: the retry asks for start 20, neither for the first
  // page nor for the last one that loaded.
  EXPECT_NE(Sent(kPage).back().find("rankStart=20&"), std::string::npos);
  EXPECT_NE(Names().find("cat21\n"), std::string::npos);
  EXPECT_FALSE(Shown("LeaderboardPageTryAgainButton"));
  EXPECT_TRUE(Shown("LeaderboardPrevButton"));
  EXPECT_FALSE(Shown("LeaderboardNextButton"));  // 30 places: the last page
}

TEST_F(LeaderboardTest, AnUnreachableServerOffersTryAgain) {
  net().ClearScripts();
  // The probe answers and the server does not, which is the state of a working connection with the
  // server out of reach. The page answer scripted by OpenLeaderboard stays unused until Reachable
  // lets the retry through.
  net().OnPing(kProbe, PingScript::Reply(5));
  net().OnPing(kServer, PingScript::Lost());
  OpenLeaderboard(Answer::Body(PageBody(3, 1, 3)));
  ASSERT_TRUE(Shown("LeaderboardPageTryAgainButton"));
  Reachable();
  ASSERT_TRUE(Click("LeaderboardPageTryAgainButton"));
  Settle();
  EXPECT_EQ(Text("LeaderboardTotalScoresText"), "Total Scores: 3");
  EXPECT_FALSE(Shown("LeaderboardPageTryAgainButton"));
}

TEST_F(LeaderboardTest, ChangeUsernameHidesWhileTheStatusIsUnknown) {
  // The first opening must show the button, so that its absence after the second one proves it was
  // taken down. The scene is not reloaded in between, and the state of the first opening could
  // otherwise linger.
  OpenLeaderboard(Answer::Body(PageBody(3, 1, 3)), Answer::Body("2"));
  ASSERT_TRUE(Shown("ChangeUserButton"));
  ASSERT_TRUE(Click("LeaderboardCloseButton"));
  net().On(kOwnRank, Answer::TransportError("Connection refused"));
  ASSERT_TRUE(Click("LeaderboardButton"));
  Settle();
  EXPECT_EQ(Status(), "Error getting user information from server.");
  EXPECT_FALSE(Shown("ChangeUserButton"));
  // A missing answer offers no status retry. That button re-uploads the best score, which fits the
  // "-1" answer for a score the server does not have.
  EXPECT_FALSE(Shown("UserStatusTryAgainButton"));
}

TEST_F(LeaderboardTest, TheReportWritesANameOfInvalidUtf8WithReplacementCharacters) {
  app().AddReporter([this](nlohmann::json& report) { game::ReportOnline(app(), report); });
  // The bytes ff and fe never occur in valid UTF-8. The n that follows is no hexadecimal digit, so
  // the escape ends where it should.
  OpenLeaderboard(Answer::Body("3\nbad\xff\xfename\t120"));
  // The column keeps the raw bytes; the replacement belongs to the report alone.
  ASSERT_NE(Names().find("bad\xff\xfename"), std::string::npos);
  std::string line;
  // By default nlohmann::json throws when it serialises invalid UTF-8, so one odd name on the
  // leaderboard could cost the entire report line.
  ASSERT_NO_THROW(line = app().ReportLine());
  const nlohmann::json report = nlohmann::json::parse(line);
  // Each of the two bad bytes becomes its own U+FFFD, written ef bf bd in UTF-8.
  EXPECT_NE(report.dump().find("bad\xef\xbf\xbd\xef\xbf\xbdname"), std::string::npos) << line;
}

TEST_F(LeaderboardTest, AStorageFailureHidesBothPageButtons) {
  OpenLeaderboard(Answer::Body(PageBody(30, 1, 10)));
  ASSERT_TRUE(Click("LeaderboardNextButton"));
  Settle();
  ASSERT_TRUE(Shown("LeaderboardPrevButton"));
  // Sent from the second page, where both buttons are showing beforehand, so this checks that the
  // failure hides them and not that they were hidden from the start.
  net().On(kPage, Answer::Body("Connection failed"));
  ASSERT_TRUE(Click("LeaderboardNextButton"));
  Settle();
  EXPECT_FALSE(Shown("LeaderboardPrevButton"));
  EXPECT_FALSE(Shown("LeaderboardNextButton"));
}

// One answer to the own-rank request, with the status line and buttons it must leave. The page
// answer is the same good one in each case, so differences in the Next button come from the status
// answer.
struct StatusCase {
  const char* name;
  Answer answer;
  std::string status;
  bool tryAgain;
  bool changeUser;
  bool next = true;  // the page's next button afterwards (30 scores)
};

TEST_F(LeaderboardTest, EachOwnRankAnswerEndsAsTheStatusLine) {
  const std::string line = "tabbycat    High Score: 1500";
  // Of these answers, "-1" alone offers the retry, and the name can be changed only after the two
  // "Rank:" outcomes that are not a database failure. The storage case also takes the Next button
  // away although the page itself loaded with 30 places.
  const StatusCase cases[] = {
      {"a rank with blanks", Answer::Body(" 42 \n"), line + "    Rank: 42", false, true},
      {"not found", Answer::Body("-1"), "Error downloading your leaderboard rank - high score not found.", true, false},
      {"not a number", Answer::Body("first"), line + "    Rank: Error", false, true},
      {"storage", Answer::Body("Connection failed"), line + "    Rank: Error", false, false, false},
      {"refused", Answer::Status("HTTP/1.1 403 Forbidden"), "Connection failure.", false, false},
      {"no answer", Answer::TransportError("refused"), "Error getting user information from server.", false, false},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    Reachable();
    net().On(kVersion, Answer::Body("0"));
    OpenLeaderboard(Answer::Body(PageBody(30, 1, 10)), c.answer);
    EXPECT_TRUE(Shown("UserStatsPanel"));
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Shown("UserStatusTryAgainButton"), c.tryAgain);
    EXPECT_EQ(Shown("ChangeUserButton"), c.changeUser);
    EXPECT_EQ(Shown("LeaderboardNextButton"), c.next);
  }
  const std::string secret(game::config::kSecretRankOneScore);
  // The cases send the same request, so looking at the last one is enough. Score comes before
  // username both in the query and in the hashed text, the reverse of the upload's order.
  EXPECT_EQ(Sent(kOwnRank).back(),
            kOwnRank + "score=1500&username=tabbycat&hash=" + protocol::Sha256Hex("1500tabbycat" + secret));
}

TEST_F(LeaderboardTest, AnOutdatedGameAsksForTheUpdateAndSendsNothing) {
  Load(game::scenes::kMainMenu);
  Settle();
  // The flag has to be set after the menu has settled and before the click, a point that
  // OpenLeaderboard gives no access to, hence the steps written out here.
  Data().SaveIsUpdated(false);  // as a version check against a newer server leaves it
  ASSERT_TRUE(Click("LeaderboardButton"));
  Settle();
  EXPECT_EQ(Names(), "Please update your game to view leaderboards.");
  EXPECT_EQ(Status(), "tabbycat    High Score: 1500    Rank: unknown");
  EXPECT_FALSE(Shown("UserStatusTryAgainButton"));
  EXPECT_FALSE(Shown("ChangeUserButton"));
  EXPECT_FALSE(Shown("LeaderboardNextButton"));
  EXPECT_TRUE(Sent(kPage).empty());
  EXPECT_TRUE(Sent(kOwnRank).empty());
}

TEST_F(LeaderboardTest, WithoutAUsernameOnlyThePageLoads) {
  // Replaces the record from SetUp and must run before the scene loads. The own-rank answer is
  // still scripted by OpenLeaderboard, so the empty list below means that no request was made.
  SeedRecord("", 1500);
  OpenLeaderboard(Answer::Body(PageBody(3, 1, 3)));
  EXPECT_TRUE(Shown("LeaderboardNoUserButton"));
  EXPECT_FALSE(Shown("UserStatsPanel"));
  EXPECT_TRUE(Sent(kOwnRank).empty());
  EXPECT_EQ(Text("LeaderboardTotalScoresText"), "Total Scores: 3");
}

TEST_F(LeaderboardTest, UnreachableServerLeavesTheCheckTextsAndSendsNothing) {
  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Reply(5));
  net().OnPing(kServer, PingScript::Lost());
  OpenLeaderboard(Answer::Body(PageBody(3, 1, 3)));
  // The same stop is worded twice: broken into lines for the username column and on one line for
  // the status.
  EXPECT_EQ(Names(), Mail("Can't connect to high scores server.\nIf problem persists, please contact us at\n"));
  EXPECT_EQ(Status(), Mail("Can't connect to high scores server. If problem persists, please contact us at "));
  EXPECT_FALSE(Shown("LeaderboardNextButton"));
  EXPECT_TRUE(Sent(kPage).empty());
  EXPECT_TRUE(Sent(kOwnRank).empty());

  // The server is still lost, but with the probe lost too the result becomes "no internet
  // connection". Reopening the panel is enough to run the check again.
  net().OnPing(kProbe, PingScript::Lost());
  ASSERT_TRUE(Click("LeaderboardCloseButton"));
  ASSERT_TRUE(Click("LeaderboardButton"));
  Settle();
  EXPECT_EQ(Names(),
            "No internet connection.\nTo upload and view high scores,\nplease check your internet connection settings "
            "and try again.");
  EXPECT_EQ(Status(),
            "No internet connection. To upload and view high scores, please check your internet connection settings "
            "and try again.");
}

TEST_F(LeaderboardTest, WhileThePageIsOnItsWayTheColumnSaysLoading) {
  // The three seconds must outlast Settle, so the assertions see the screen between request and
  // answer. The rank column is then empty, without even its heading.
  OpenLeaderboard(Answer::Body(PageBody(3, 1, 3), Delay::Seconds(3)));
  EXPECT_EQ(Names(), "Loading Scores...");
  EXPECT_EQ(Ranks(), "");
}

TEST_F(LeaderboardTest, TheStatusRetryReuploadsTheBestAndReloads) {
  OpenLeaderboard(Answer::Body(PageBody(3, 1, 3)), Answer::Body("-1"));
  ASSERT_TRUE(Shown("UserStatusTryAgainButton"));
  // Both answers change before the click, because the retry uploads and then reloads in one go.
  // The new rank 3 can reach the status line only if the rank is requested again after the first
  // "-1".
  net().On(kUpload, Answer::Body("1"));
  net().On(kOwnRank, Answer::Body("3"));
  const std::size_t pagesBefore = Sent(kPage).size();
  ASSERT_TRUE(Click("UserStatusTryAgainButton"));
  Settle();
  const std::string secret(game::config::kSecretUpdateScore);
  ASSERT_EQ(Sent(kUpload).size(), 1u);
  // The upload puts the username first, in the query as well as in the hashed text "tabbycat1500"
  // before the secret.
  EXPECT_EQ(Sent(kUpload)[0],
            kUpload + "username=tabbycat&score=1500&hash=" + protocol::Sha256Hex("tabbycat1500" + secret));
  EXPECT_EQ(Sent(kPage).size(), pagesBefore + 1);  // reloaded from the first page
  EXPECT_EQ(Status(), "tabbycat    High Score: 1500    Rank: 3");
  EXPECT_TRUE(Shown("ChangeUserButton"));
}

TEST_F(LeaderboardTest, BasicReuploadAnswers) {
  struct Case {
    const char* name;
    Answer answer;
    std::string text;  // the username column right after the upload
    bool tryAgain;
  };
  // Three of the answers leave the same text in the username column, so the buttons tell success
  // from failure: an accepted score removes the retry and brings back the change of name. Banned
  // and refused put their own message in the column.
  const Case cases[] = {
      {"accepted", Answer::Body("1"), "Loading leaderboards...", false},
      {"banned", Answer::Body("-2"), Mail(game::HighScoreUploaderBasic::kBannedPrefix), true},
      {"storage", Answer::Body("Connection failed"), "Loading leaderboards...", true},
      {"refused", Answer::Status("HTTP/1.1 403 Forbidden"), Mail(game::HighScoreUploaderBasic::kForbiddenPrefix), true},
      {"unknown", Answer::Body("yes"), "Loading leaderboards...", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    Reachable();
    net().On(kVersion, Answer::Body("0"));
    // The "-1" brings up the retry button first, so the accepted case shows that the upload itself
    // hides it.
    OpenLeaderboard(Answer::Body(PageBody(3, 1, 3)), Answer::Body("-1"));
    net().On(kUpload, c.answer);
    // The upload alone, without the reload after it.
    auto* basic = FindComponent<game::HighScoreUploaderBasic>();
    // The task is started directly on the component, which is looked up again in each round
    // because the scene was reloaded. Three frames are enough for an answer without delay.
    basic->StartTask(basic->PostScoresBasic(1500));
    Step(3);
    EXPECT_EQ(Names(), c.text);
    EXPECT_EQ(Shown("UserStatusTryAgainButton"), c.tryAgain);
    EXPECT_EQ(Shown("ChangeUserButton"), !c.tryAgain);
  }
}

TEST_F(LeaderboardTest, NoReuploadWithoutABestScore) {
  OpenLeaderboard(Answer::Body(PageBody(3, 1, 3)), Answer::Body("-1"));
  // Cleared after opening, since the retry button has to be on offer before it can be clicked.
  Data().playerSettings.highScore = 0;  // a player who has no best yet
  ASSERT_TRUE(Click("UserStatusTryAgainButton"));
  Settle();
  EXPECT_TRUE(Sent(kUpload).empty());
}

TEST_F(LeaderboardTest, LeavingTheMenuWhileAPageIsOnItsWayDropsIt) {
  // Both answers are delayed far beyond what Settle and the three later frames can cover, so both
  // requests are still open when the scene changes. The page and the own rank make up the two
  // abandoned requests expected below.
  OpenLeaderboard(Answer::Body("1", Delay::Seconds(600)), Answer::Body("1", Delay::Seconds(600)));
  ASSERT_EQ(Sent(kPage).size(), 1u);
  Load(game::scenes::kMainScene);
  Step(3);
  EXPECT_EQ(net().abandonedRequests(), 2);
}

// "My rank": shown only with a username and a rank the status line knows.
TEST_F(LeaderboardTest, MyRankHidesWithoutAUsernameOrAKnownRank) {
  struct Case {
    const char* name;
    std::string user;
    Answer ownRank;
  };
  // The page loads well in each case, so a hidden button can be put down to the username or the
  // status answer.
  const Case cases[] = {
      {"no username", "", Answer::Body("23")},
      {"high score not found", "tabbycat", Answer::Body("-1")},
      {"rank not a number", "tabbycat", Answer::Body("first")},
      {"database failure", "tabbycat", Answer::Body("Connection failed")},
      {"status refused", "tabbycat", Answer::Status("HTTP/1.1 403 Forbidden")},
      {"no status answer", "tabbycat", Answer::TransportError("refused")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    Reachable();
    net().On(kVersion, Answer::Body("0"));
    // Seeded anew in each round before the scene loads, because the first case leaves an empty
    // username behind.
    SeedRecord(c.user, 1500);
    OpenLeaderboard(Answer::Body(PageBody(30, 1, 10)), c.ownRank);
    EXPECT_FALSE(Shown("LeaderboardMyRankButton"));
  }
}

TEST_F(LeaderboardTest, MyRankLoadsThePageHoldingTheRankAndMarksThePlayersRow) {
  // Rank 23 lies on the page of places 21 to 30, so the request must start at 20.
  OpenLeaderboard(Answer::Body(PageBody(30, 1, 10)), Answer::Body("23"));
  ASSERT_TRUE(Shown("LeaderboardMyRankButton"));
  const std::size_t pings = net().pings().size();

  std::string page = "30";
  for (int r = 21; r <= 30; ++r) {
    // The player keeps a second, lower score at 27: only the best is marked.
    const bool own = r == 23 || r == 27;
    page += "\n" + std::string(own ? "tabbycat" : "cat" + std::to_string(r)) + "\t" + std::to_string(5000 - r);
  }
  net().On(kPage, Answer::Body(page));
  ASSERT_TRUE(Click("LeaderboardMyRankButton"));
  Settle();
  const std::string secret(game::config::kSecretScoresByPage);
  // The hash is taken over "20", so it follows the page asked for and is not reused from the first
  // page.
  EXPECT_EQ(Sent(kPage).back(), kPage + "rankStart=20&hash=" + protocol::Sha256Hex("20" + secret));
  EXPECT_EQ(net().pings().size(), pings);  // loaded as paging loads a page
  const std::string open = HighScoreDownloader::kOwnRowOpen;
  const std::string close = HighScoreDownloader::kOwnRowClose;
  // The markup encloses the text of the row and leaves the line break outside, which keeps the
  // three columns aligned line by line.
  EXPECT_NE(Names().find("cat22\n" + open + "tabbycat" + close + "\ncat24\n"), std::string::npos) << Names();
  EXPECT_NE(Ranks().find("22\n" + open + "23" + close + "\n24\n"), std::string::npos) << Ranks();
  EXPECT_NE(Scores().find(open + "4977" + close + "\n"), std::string::npos) << Scores();
  // The neighbours' names start with "cat" and would follow the opening mark directly if they were
  // marked. The player's own name does not match here, as it starts with "tab".
  EXPECT_EQ(Names().find(open + "cat"), std::string::npos);  // only the player's best row
  EXPECT_NE(Names().find("cat26\ntabbycat\ncat28\n"), std::string::npos) << Names();
  EXPECT_TRUE(Shown("LeaderboardPrevButton"));
  EXPECT_FALSE(Shown("LeaderboardNextButton"));  // 30 places: this is the last page

  // Paging goes on from there.
  net().On(kPage, Answer::Body(PageBody(30, 11, 20)));
  ASSERT_TRUE(Click("LeaderboardPrevButton"));
  Settle();
  // Prev counts from the page that was jumped to, 20 - 10 = 10, and not from the first page that
  // was open before.
  EXPECT_NE(Sent(kPage).back().find("rankStart=10&"), std::string::npos);
  EXPECT_TRUE(Shown("LeaderboardNextButton"));
}

TEST_F(LeaderboardTest, MyRankOnTheFirstPagesEdges) {
  // Ranks 1 and 10 are on the first page, 11 on the second.
  const std::pair<const char*, const char*> cases[] = {{"1", "rankStart=0&"}, {"10", "rankStart=0&"},
                                                       {"11", "rankStart=10&"}};
  for (const auto& [rank, start] : cases) {
    SCOPED_TRACE(rank);
    OpenLeaderboard(Answer::Body(PageBody(30, 1, 10)), Answer::Body(rank));
    ASSERT_TRUE(Click("LeaderboardMyRankButton"));
    Settle();
    EXPECT_NE(Sent(kPage).back().find(start), std::string::npos) << Sent(kPage).back();
    // Wrapped in std::string so that the texts are compared; two char pointers would compare by
    // address.
    EXPECT_EQ(Shown("LeaderboardPrevButton"), std::string(start) != "rankStart=0&");
  }
}

TEST_F(LeaderboardTest, MyRankHidesWhenALaterStatusFails) {
  // The known rank shows the button first, and the scene stays loaded, so the refused status on
  // reopening has to hide a button that was visible.
  OpenLeaderboard(Answer::Body(PageBody(30, 1, 10)), Answer::Body("23"));
  ASSERT_TRUE(Shown("LeaderboardMyRankButton"));
  net().On(kOwnRank, Answer::Status("HTTP/1.1 403 Forbidden"));
  ASSERT_TRUE(Click("LeaderboardCloseButton"));
  ASSERT_TRUE(Click("LeaderboardButton"));
  Settle();
  EXPECT_EQ(Status(), "Connection failure.");
  EXPECT_FALSE(Shown("LeaderboardMyRankButton"));
  EXPECT_FALSE(Shown("ChangeUserButton"));
}

}  // namespace
}  // namespace onlinetest
