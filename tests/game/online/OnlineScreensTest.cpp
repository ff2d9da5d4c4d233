// Pictures of the online panels in the states a player meets, for the README
// and for looking at them: set LUNADRIFT_SCREENSHOT_DIR to a folder and run
//
//   LUNADRIFT_SCREENSHOT_DIR=/tmp/shots build/dev/tests/lunadrift-tests --gtest_filter='OnlineScreens*'
//
// Skipped without the variable. The answers are scripted, so each picture
// shows the same state on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/online/IsUpdated.h"
#include "game/scenes/Scenes.h"
#include "tests/game/online/OnlineFixture.h"

namespace onlinetest {
namespace {

// Builds a leaderboard answer in the server's form: the total on the first line, then a name, a
// tab and a score for each rank from `from` to `to`, with no newline at the end. Page(18, 1, 10)
// gives 18, then whiskerfan with 4070, and so on. Rank 16 falls on tabbycat, the name Fresh seeds,
// so the scripted rank "16" points at that player's row.
std::string Page(int total, int from, int to) {
  static const char* kNames[] = {"whiskerfan", "mittens", "gingerpaws", "shadowcat", "oreo2024", "pumpkin7",
                                 "biscuit",    "luna4ever", "cleocat",  "nalaroo",   "simbaking", "felixthecat",
                                 "tigger99",   "ziggystar", "pepper99", "tabbycat",  "momocat",   "sunnypaws"};
  std::string body = std::to_string(total);
  for (int r = from; r <= to; ++r) {
    // Scores fall by 130 a rank, from 4070 at rank 1 to 1860 at rank 18, so the rows stay in
    // leaderboard order. The modulo has to match the number of names above; rank 19 would start
    // them over.
    body += "\n" + std::string(kNames[(r - 1) % 18]) + "\t" + std::to_string(4200 - 130 * r);
  }
  return body;
}

// The picture methods return void because ASSERT macros need it. A failed ASSERT leaves just the
// method it stands in, so the test goes on with the next picture, and Fresh sets the scripts and
// the record up again.
class OnlineScreensTest : public RunEndFixture {
 protected:
  // Each picture starts from the same record and answers.
  void Fresh() {
    net().ClearScripts();
    Reachable();
    SeedRecord("tabbycat", 1820);
    // Version "0" keeps the update window out of the other pictures; UpdateNotifier scripts "9.5"
    // to bring it up.
    net().On(game::config::kVersionUrl, Answer::Body("0"));
  }
  void EndPanelWithBothRanks() {
    net().On(game::config::kUpdateScoreUrl, Answer::Body("1"));
    net().On(game::config::kGetLeaderboardRanksUrl, Answer::Body("23\t9"));
    LoadRun();
    gc().collectiblesPickedUp = 14;
    // 1240 stays under the seeded best of 1820, so the run and the best score have different ranks
    // to show, 23 and 9.
    EndRun(1240);
    Settle();
    ASSERT_TRUE(Shown("FinalScoreLeaderboard"));
    Screenshot("end-panel-ranks");
  }
  void EndPanelWithANewBestAndAnUnknownHighScore() {
    net().On(game::config::kUpdateScoreUrl, Answer::Body("1"));
    // The upload succeeds and 2050 beats the seeded 1820, but both ranks come back as -1. That is
    // the state in which the end panel offers UploadHighScoreButton.
    net().On(game::config::kGetLeaderboardRanksUrl, Answer::Body("-1\t-1"));
    LoadRun();
    EndRun(2050);
    Settle();
    ASSERT_TRUE(Shown("UploadHighScoreButton"));
    Screenshot("end-panel-score-not-found");
  }
  void EndPanelConnectionError() {
    net().ClearScripts();
    net().OnPing(kProbe, PingScript::Reply(9));
    // The probe answers while the score server's ping is lost: the device is online and the server
    // is not. The scripts are cleared first so that Fresh's server reply is gone.
    net().OnPing(kServer, PingScript::Lost());
    LoadRun();
    gc().collectiblesPickedUp = 6;
    EndRun(640);
    Settle();
    ASSERT_TRUE(Shown("ConnectionErrorPanel"));
    Screenshot("end-panel-connection-error");
  }
  void EndPanelWithoutAUsername() {
    SeedRecord("", 300);
    LoadRun();
    EndRun(120);
    Settle();
    ASSERT_TRUE(Shown("NoUserButton"));
    Screenshot("end-panel-no-username");
  }
  void LeaderboardSecondPageWithTheStatusLine() {
    net().On(game::config::kHighScoreUrl, Answer::Body(Page(18, 1, 10)));
    net().On(game::config::kLeaderboardUrl, Answer::Body("16"));
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("LeaderboardButton"));
    Settle();
    Screenshot("leaderboard-page-1");
    // The answer is scripted per endpoint, not per page asked for, so it is swapped between the
    // two clicks. The Settle before it lets the first page's request end with ranks 1 to 10.
    net().On(game::config::kHighScoreUrl, Answer::Body(Page(18, 11, 18)));
    ASSERT_TRUE(Click("LeaderboardNextButton"));
    Settle();
    ASSERT_TRUE(Shown("LeaderboardPrevButton"));
    Screenshot("leaderboard-page-2");
  }
  void LeaderboardMyRankPage() {
    net().On(game::config::kHighScoreUrl, Answer::Body(Page(18, 1, 10)));
    net().On(game::config::kLeaderboardUrl, Answer::Body("16"));
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("LeaderboardButton"));
    Settle();
    ASSERT_TRUE(Shown("LeaderboardMyRankButton"));
    // Rank 16 lies on the second page, so ranks 11 to 18 are scripted before the button asks for
    // the player's own page.
    net().On(game::config::kHighScoreUrl, Answer::Body(Page(18, 11, 18)));
    ASSERT_TRUE(Click("LeaderboardMyRankButton"));
    Settle();
    Screenshot("leaderboard-my-rank");
  }
  void UsernameRefusedForProfanity() {
    SeedRecord("");
    net().On(game::config::kHighScoreUrl, Answer::Body(Page(18, 1, 10)));
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("LeaderboardButton"));
    Settle();
    ASSERT_TRUE(Click("LeaderboardNoUserButton"));
    // An everyday word with a coarse one in its third to fifth letters. No answer for kUsersUrl is
    // scripted in this method.
    Type("UserNameInput", "grasshopper");
    ASSERT_TRUE(Click("UsernameSubmitButton"));
    Settle();
    ASSERT_TRUE(Shown("UsernameOkayButton"));
    Screenshot("username-profanity");
  }
  void UsernamePanel() {
    SeedRecord("");
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("LeaderboardButton"));
    Settle();
    ASSERT_TRUE(Click("LeaderboardNoUserButton"));
    Type("UserNameInput", "CatFan99");
    Screenshot("username-panel");
  }
  void UpdateNotifier() {
    // Scripts are cleared to drop the "0" that Fresh gave for the version, and the pings are then
    // set again so that the menu still connects.
    net().ClearScripts();
    Reachable();
    net().On(game::config::kVersionUrl, Answer::Body("9.5"));
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Shown("UpdateNotifierWindow"));
    Screenshot("update-notifier");
  }
  void EndPanelFailedUploadWithAnUnknownBest() {
    // The ranks are the same -1 pair as in the score-not-found picture, but here the upload itself
    // fails, so the two pictures differ by the failed upload.
    net().On(game::config::kUpdateScoreUrl, Answer::TransportError("Connection refused"));
    net().On(game::config::kGetLeaderboardRanksUrl, Answer::Body("-1\t-1"));
    LoadRun();
    EndRun(640);
    Settle();
    ASSERT_TRUE(Shown("UploadHighScoreButton"));
    Screenshot("end-panel-upload-failed");
  }
  void LeaderboardWithTheServerDown() {
    net().On(game::config::kHighScoreUrl, Answer::TransportError("Connection refused"));
    net().On(game::config::kLeaderboardUrl, Answer::TransportError("Connection refused"));
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("LeaderboardButton"));
    Settle();
    ASSERT_TRUE(Shown("LeaderboardPageTryAgainButton"));
    Screenshot("leaderboard-error");
  }
  void UsernameResultWhileLoading() {
    SeedRecord("");
    // The server's ping takes 60 seconds, far longer than the few frames stepped below, so the
    // result window is still loading when the picture is taken.
    net().OnPing(kServer, PingScript::Reply(20, Delay::Seconds(60)));
    Load(game::scenes::kMainMenu);
    Step(5);
    ASSERT_TRUE(Click("LeaderboardButton"));
    ASSERT_TRUE(Click("LeaderboardNoUserButton"));
    Type("UserNameInput", "CatFan99");
    ASSERT_TRUE(Click("UsernameSubmitButton"));
    Step(5);
    Screenshot("username-loading");
  }
  void TreatCodeResult() {
    net().On(game::config::kImportCollectiblesUrl, Answer::Body("1\n250"));
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("EnterCodeButton"));
    Type("EnterCodeInput", "AbCD1234efGH");
    ASSERT_TRUE(Click("RedeemButton"));
    Settle();
    ASSERT_TRUE(Shown("EnterCodeResultSuccess"));
    Screenshot("treat-code-result");
  }
  void ExportResult() {
    net().On(game::config::kManualBackupUrl, Answer::Body("Ab3dE5fG7hJ9"));
    Load(game::scenes::kMainMenu);
    Settle();
    // Each click opens the panel that holds the next button, so the order matters. The streamed
    // name tells which of the three could not be clicked.
    for (const char* b : {"SettingsButton", "BackupButton", "ExportButton"}) ASSERT_TRUE(Click(b)) << b;
    Settle();
    ASSERT_TRUE(Shown("DownloadCode"));
    Screenshot("export-code");
  }
  void EndPanelBeforeTheTerms() {
    SeedRecord("", 300);
    // SeedRecord marks the terms as agreed, so this has to follow it. Both pings still answer; the
    // error panel checked below comes from the terms alone.
    Data().SetTermsAgree(-1);
    LoadRun();
    EndRun(120);
    Settle();
    ASSERT_TRUE(Shown("ConnectionErrorPanel"));
    Screenshot("end-panel-offline");
    ASSERT_TRUE(Click("NoUserButton"));
    ASSERT_TRUE(Shown("TermsPanel"));
    Screenshot("end-panel-terms");
  }
  void MenuConnected() {
    Load(game::scenes::kMainMenu);
    Settle();
    Screenshot("menu-connected");
  }
};

// One test for all pictures: the assets load once, and without the variable
// it costs next to nothing.
TEST_F(OnlineScreensTest, EachPanelState) {
  const char* dir = std::getenv("LUNADRIFT_SCREENSHOT_DIR");
  // Screenshot returns early without the variable too, but by then the scenes would have been
  // loaded and run; skipping here saves that work.
  if (!dir || !*dir) GTEST_SKIP() << "set LUNADRIFT_SCREENSHOT_DIR to save the pictures";
  Fresh();
  EndPanelWithBothRanks();
  Fresh();
  EndPanelWithANewBestAndAnUnknownHighScore();
  Fresh();
  EndPanelConnectionError();
  Fresh();
  EndPanelWithoutAUsername();
  Fresh();
  LeaderboardSecondPageWithTheStatusLine();
  // No Fresh before this one: the record is still the same, and the method scripts page 1 and the
  // rank again, over the second page the last picture left.
  LeaderboardMyRankPage();
  Fresh();
  UsernameRefusedForProfanity();
  Fresh();
  UsernamePanel();
  Fresh();
  UpdateNotifier();
  Fresh();
  MenuConnected();
  Fresh();
  EndPanelFailedUploadWithAnUnknownBest();
  Fresh();
  LeaderboardWithTheServerDown();
  Fresh();
  UsernameResultWhileLoading();
  Fresh();
  TreatCodeResult();
  Fresh();
  ExportResult();
  Fresh();
  EndPanelBeforeTheTerms();
}

}  // namespace
}  // namespace onlinetest
