// The end panel's upload and ranks on the scripted network: every class of
// upload answer, every ranks answer, the reachability and version stops, the
// no-username path, the re-submissions bound to the end panel's buttons, and
// leaving the run while a request is on its way.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/online/HighScoreUploader.h"
#include "game/scenes/Scenes.h"
#include "protocol/RequestHash.h"
#include "tests/game/online/OnlineFixture.h"

namespace onlinetest {
namespace {

using game::HighScoreUploader;

// Both constants are URL prefixes that end where the query begins: the tests append "username=..."
// or "newScore=..." directly. The same strings serve to script answers and to look up what was
// sent.
const std::string kUpload = game::config::kUpdateScoreUrl;
const std::string kRanks = game::config::kGetLeaderboardRanksUrl;

// Ends runs against scripted upload and ranks answers, then reads the end panel's texts and the
// log of sent URLs.
class ScoreUploadTest : public RunEndFixture {
 protected:
  // The stored best of 300 is the reference for the scores below: a run of 120 leaves it standing,
  // while 450 replaces it.
  void SetUp() override { SeedRecord("tabbycat", 300); }

  // Both answers are scripted before the run ends, because the end itself starts the upload. The
  // default ranks answer holds two tab-separated fields: 4 for the run's line and 2 for the best's
  // line.
  void EndRunWith(double score, Answer upload, Answer ranks = Answer::Body("4\t2")) {
    net().On(kUpload, std::move(upload));
    net().On(kRanks, std::move(ranks));
    LoadRun();
    EndRun(score);
    Settle();
  }
  std::string FinalRank() { return Text("FinalScoreLeaderboard"); }
  std::string HighRank() { return Text("HighScoreLeaderboardText"); }
};

// Which scores each button uploads, in order.
std::vector<std::string> UploadedScores(const std::vector<std::string>& urls) {
  // Keeps the order of the URLs and any duplicates, so callers can check both the sequence and the
  // repeat count.
  std::vector<std::string> scores;
  for (const std::string& url : urls) {
    // The 7 is the length of "&score=", so `at` points at the first digit. In
    // "username=tabbycat&score=450&hash=..." the slice runs up to the next '&' and gives "450".
    // Each URL passed in must have the score after another field.
    const std::size_t at = url.find("&score=") + 7;
    scores.push_back(url.substr(at, url.find('&', at) - at));
  }
  return scores;
}

// One scripted upload answer and what the end panel must show for it.
struct UploadCase {
  const char* name;
  Answer answer;
  std::optional<std::string> error;  // nullopt: accepted, the ranks show
  // Compared only when `error` is set; the loop moves on before this check for accepted answers.
  bool tryAgain;
};

// Runs each answer through a complete run end in one fixture, so the request log grows from case
// to case.
TEST_F(ScoreUploadTest, EachUploadAnswerEndsAsItsText) {
  const std::string banned = Mail(
      "Upload failed: Username banned for violating our Terms and Conditions. If you believe this is an error, "
      "please contact us at ");
  const std::string unusual = Mail(
      "Unable to connect to server due to unusual activity. If this issue persists and you believe it is an "
      "error, please contact us at ");
  const std::string failed = "There was an error uploading your score.";
  // The " -1\n" row shows that surrounding whitespace is tolerated and that -1 is no error to the
  // player. A ban is the one failure without a retry button. In the last row the body "1" would
  // mean success, but the 502 status decides.
  const UploadCase cases[] = {
      {"accepted", Answer::Body("1"), std::nullopt, false},
      {"not kept but accepted", Answer::Body(" -1\n"), std::nullopt, false},
      {"banned", Answer::Body("-2"), banned, false},
      {"storage", Answer::Body("<b>Connection failed</b>: no database"), failed, true},
      {"refused", Answer::Status("HTTP/1.1 403 Forbidden"), unusual, true},
      {"server error", Answer::Status("HTTP/1.1 500 Internal Server Error"), failed, true},
      {"no answer", Answer::TransportError("Connection refused"), failed, true},
      {"unknown body", Answer::Body("ok"), failed, true},
      {"a code with a transport error", Answer::Status("HTTP/1.1 502 Bad Gateway", "1"), failed, true},
  };
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing drops the ping scripts along with the answers, so Reachable() has to put them back
    // before the run ends.
    net().ClearScripts();
    Reachable();
    // The log of sent requests survives ClearScripts, so each case compares against the counts
    // taken here.
    const std::size_t uploads = Sent(kUpload).size();
    const std::size_t ranks = Sent(kRanks).size();
    EndRunWith(120, c.answer);
    // Exactly one more upload: a failure is not retried until the player asks for it.
    EXPECT_EQ(Sent(kUpload).size(), uploads + 1);
    // The ranks are asked for either way.
    EXPECT_EQ(Sent(kRanks).size(), ranks + 1);
    if (!c.error) {
      EXPECT_FALSE(Shown("ConnectionErrorPanel"));
      EXPECT_TRUE(Shown("FinalScoreLeaderboard"));
      EXPECT_EQ(FinalRank(), "Leaderboard rank: 4");
      EXPECT_EQ(HighRank(), "Leaderboard rank: 2");
      continue;
    }
    EXPECT_TRUE(Shown("ConnectionErrorPanel"));
    EXPECT_EQ(Text("ConnectionErrorText"), *c.error);
    EXPECT_EQ(Shown("ConnectionTryAgainButton"), c.tryAgain);
    // The ranks answer is the good "4\t2" here too, yet both lines stay hidden because the upload
    // failed.
    EXPECT_FALSE(Shown("FinalScoreLeaderboard"));
    EXPECT_FALSE(Shown("HighScoreLeaderboardText"));
  }
}

TEST_F(ScoreUploadTest, RequestsCarryTheRunAndTheSignedValues) {
  // By the time the URLs are built the best has already been raised, which is why the ranks
  // request below carries 450 twice.
  EndRunWith(450, Answer::Body("1"));  // a new best: 450 > 300
  const std::string secret(game::config::kSecretUpdateScore);
  ASSERT_EQ(Sent(kUpload).size(), 1u);
  // The hash covers the values in URL order, joined without separators and followed by the secret:
  // "tabbycat" + "450" + secret.
  EXPECT_EQ(Sent(kUpload)[0],
            kUpload + "username=tabbycat&score=450&hash=" + protocol::Sha256Hex("tabbycat450" + secret));
  // The ranks request sends the new best as both scores.
  const std::string ranksSecret(game::config::kSecretLeaderboardRanks);
  ASSERT_EQ(Sent(kRanks).size(), 1u);
  EXPECT_EQ(Sent(kRanks)[0], kRanks + "newScore=450&highScore=450&username=tabbycat&hash=" +
                                 protocol::Sha256Hex("450450tabbycat" + ranksSecret));
  EXPECT_TRUE(net().requests()[0].hadCertificateHandler);
}

TEST_F(ScoreUploadTest, TheRanksRequestSendsTheRunBeforeTheBest) {
  // 120 does not beat the stored 300: the two fields differ, so a swap shows.
  EndRunWith(120, Answer::Body("1"));
  const std::string ranksSecret(game::config::kSecretLeaderboardRanks);
  // The hash input follows the same order as the fields, "120" + "300" + "tabbycat", so swapping
  // the scores in either place fails the comparison.
  ASSERT_EQ(Sent(kRanks).size(), 1u);
  EXPECT_EQ(Sent(kRanks)[0], kRanks + "newScore=120&highScore=300&username=tabbycat&hash=" +
                                 protocol::Sha256Hex("120300tabbycat" + ranksSecret));
}

TEST_F(ScoreUploadTest, AfterAFailedUploadAnUnknownBestStillOffersItsUpload) {
  // The upload fails, the rank lines hide, and the ranks answer says the
  // server does not know the best: the button that uploads it shows.
  EndRunWith(120, Answer::TransportError("Connection refused"), Answer::Body("-1\t-1"));
  EXPECT_TRUE(Shown("ConnectionErrorPanel"));
  EXPECT_FALSE(Shown("HighScoreLeaderboardText"));
  EXPECT_TRUE(Shown("UploadHighScoreButton"));
  // Rescripts the upload alone; the ping scripts and the ranks answer from the run's end stay in
  // force.
  net().On(kUpload, Answer::Body("1"));
  ASSERT_TRUE(Click("UploadHighScoreButton"));
  Settle();
  // The 120 is the failed upload from the run's end; the button then sent the stored best of 300,
  // not the run's score again.
  EXPECT_EQ(UploadedScores(Sent(kUpload)), (std::vector<std::string>{"120", "300"}));
}

// One ranks answer with the full text expected on each line.
struct RanksCase {
  const char* name;
  Answer answer;
  std::string finalRank;
  std::string highRank;
  bool uploadButton;
};

TEST_F(ScoreUploadTest, EachRanksAnswerEndsAsItsLines) {
  const std::string loading = "Leaderboard rank: Loading...";
  const std::string error = "Leaderboard rank: Error downloading leaderboards";
  // An answer must split into exactly two fields, or both lines stay at Loading. Accepted fields
  // are shown as received: " 7 " keeps its spaces and "+9" its sign. A -1 in the second field
  // brings up the upload button, but text that is no number, such as "x", does not. A 403 empties
  // the best's line and puts its message on the run's line.
  const RanksCase cases[] = {
      {"two ranks", Answer::Body("12\t34"), "Leaderboard rank: 12", "Leaderboard rank: 34", false},
      {"neither found", Answer::Body("-1\t-1"),
       "Leaderboard rank: Unavailable \n(Only your top ten best scores are uploaded)",
       "Leaderboard rank: Error - score not found.", true},
      {"second not a number", Answer::Body("12\tx"), "Leaderboard rank: 12", "Leaderboard rank: Error finding rank.",
       false},
      {"as received", Answer::Body(" 7 \t+9"), "Leaderboard rank:  7 ", "Leaderboard rank: +9", false},
      {"one field", Answer::Body("12"), loading, loading, false},
      {"three fields", Answer::Body("1\t2\t3"), loading, loading, false},
      {"storage", Answer::Body("Connection failed"), error, error, false},
      {"refused", Answer::Status("HTTP/1.1 403 Forbidden"), "Leaderboard rank: Unable to connect to server", "", false},
      {"no answer", Answer::TransportError("timeout"), error, error, false},
  };
  for (const RanksCase& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    Reachable();
    // The upload is accepted in each case, so differences in the lines come from the ranks answer
    // alone.
    EndRunWith(120, Answer::Body("1"), c.answer);
    EXPECT_EQ(FinalRank(), c.finalRank);
    EXPECT_EQ(HighRank(), c.highRank);
    EXPECT_EQ(Shown("UploadHighScoreButton"), c.uploadButton);
  }
}

TEST_F(ScoreUploadTest, UnavailableRankReadsOnTwoLines) {
  EndRunWith(120, Answer::Body("1"), Answer::Body("-1\t-1"));
  EXPECT_EQ(FinalRank(), "Leaderboard rank: Unavailable \n(Only your top ten best scores are uploaded)");
}

// How the two pings behave in one case, and the error the player then reads.
struct StopCase {
  const char* name;
  std::optional<PingScript> probe;   // nullopt: never answers
  std::optional<PingScript> server;  // nullopt: never answers
  std::string error;
};

TEST_F(ScoreUploadTest, AnUnreachableServerStopsBeforeAnyRequest) {
  const std::string server = Mail("Can't connect to high scores server. If problem persists, please contact us at ");
  // The probe's failure gives the connection message even though the server would reply. In the
  // last row a reply does arrive, but a reported round trip of 0 ms counts as unreachable.
  const StopCase cases[] = {
      {"probe lost", PingScript::Lost(), PingScript::Reply(5),
       "Please check your internet connection settings and try again to upload score."},
      {"probe timeout", std::nullopt, PingScript::Reply(5),
       "Please check your internet connection settings and try again to upload score."},
      {"server lost", PingScript::Reply(5), PingScript::Lost(), server},
      {"server timeout", PingScript::Reply(5), std::nullopt, server},
      {"a 0 ms echo", PingScript::Reply(5), PingScript::Reply(0), server},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    // An empty optional becomes a ping that never answers, which exercises the time limit rather
    // than a reported loss.
    net().OnPing(kProbe, c.probe.value_or(PingScript::Never()));
    net().OnPing(kServer, c.server.value_or(PingScript::Never()));
    // Taken before the run so the check at the end of the loop proves that neither an upload nor a
    // ranks request went out.
    const std::size_t requests = net().requests().size();
    LoadRun();
    EndRun(120);
    Step(6 * 60);  // past the 5-second limit of each ping
    EXPECT_TRUE(Shown("ConnectionErrorPanel"));
    EXPECT_EQ(Text("ConnectionErrorText"), c.error);
    EXPECT_FALSE(Shown("FinalScoreLeaderboard"));
    EXPECT_FALSE(Shown("HighScoreLeaderboardText"));
    EXPECT_EQ(net().requests().size(), requests);
  }
}

TEST_F(ScoreUploadTest, AnOutdatedGameSaysSoAndSendsNothing) {
  LoadRun();
  // Set before the run ends, since the upload started by that end consults the flag.
  Data().SaveIsUpdated(false);
  EndRun(120);
  Settle();
  EXPECT_TRUE(Shown("FinalScoreLeaderboard"));
  // The notice takes the place of the run's rank and does not open the error panel.
  EXPECT_EQ(FinalRank(), "Please update your game to upload high scores.");
  EXPECT_FALSE(Shown("HighScoreLeaderboardText"));
  EXPECT_FALSE(Shown("ConnectionErrorPanel"));
  EXPECT_TRUE(net().requests().empty());
}

TEST_F(ScoreUploadTest, WithoutAUsernameTheButtonShowsAndNothingIsAsked) {
  // Replaces the named record from SetUp with one that has no username.
  SeedRecord("", 300);
  LoadRun();
  EndRun(120);
  Settle();
  EXPECT_TRUE(Shown("NoUserButton"));
  EXPECT_FALSE(Shown("FinalScoreLeaderboard"));
  EXPECT_FALSE(Shown("HighScoreLeaderboardText"));
  // The stop comes before the reachability check, so not even a ping is sent.
  EXPECT_TRUE(net().pings().empty());
  EXPECT_TRUE(net().requests().empty());
}

TEST_F(ScoreUploadTest, NothingLeavesTheDeviceBeforeTheTermsAreAgreed) {
  const std::string offline = "Playing offline: your scores stay on this device until you agree to the terms.";
  {
    SCOPED_TRACE("a first run straight after the tutorial: no name, no terms");
    SeedRecord("", 300);
    // Must follow SeedRecord, whose record otherwise lets uploads through, as the other tests
    // show. The value -1 stands for terms not agreed and 1 for agreed.
    Data().SetTermsAgree(-1);
    LoadRun();
    EndRun(120);
    Settle();
    EXPECT_TRUE(net().pings().empty());
    EXPECT_TRUE(net().requests().empty());
    EXPECT_TRUE(Shown("ConnectionErrorPanel"));
    EXPECT_EQ(Text("ConnectionErrorText"), offline);
    EXPECT_FALSE(Shown("ConnectionTryAgainButton"));
    // The way to a username leads through the terms.
    ASSERT_TRUE(Click("NoUserButton"));
    EXPECT_TRUE(Shown("TermsPanel"));
    EXPECT_FALSE(Shown("UsernamePanel"));
    // Declining only closes the window and leaves the stored value at -1, so the next click on the
    // username button asks again.
    ASSERT_TRUE(Click("TermsNotNowButton"));
    EXPECT_FALSE(Shown("TermsPanel"));
    EXPECT_EQ(Data().GetTermsAgree(), -1);
    ASSERT_TRUE(Click("NoUserButton"));
    ASSERT_TRUE(Click("AgreeButton"));
    EXPECT_EQ(Data().GetTermsAgree(), 1);
    EXPECT_FALSE(Shown("TermsPanel"));
    // Agreeing leads straight on to the username window, without another click on the button.
    EXPECT_TRUE(Shown("UsernamePanel"));
    EXPECT_TRUE(net().requests().empty());
  }
  {
    SCOPED_TRACE("a name from before, the terms never agreed");
    SeedRecord("tabbycat", 300);
    Data().SetTermsAgree(-1);
    // Pings are compared with this count, so any made after the agreement above do not matter. The
    // request log must still be empty from the start of the test.
    const std::size_t pings = net().pings().size();
    LoadRun();
    EndRun(120);
    Settle();
    EXPECT_EQ(net().pings().size(), pings);
    EXPECT_TRUE(net().requests().empty());
    EXPECT_EQ(Text("ConnectionErrorText"), offline);
    EXPECT_FALSE(Shown("FinalScoreLeaderboard"));
  }
}

TEST_F(ScoreUploadTest, WhileTheUploadRunsTheLinesSayLoading) {
  // Two seconds are about 120 frames, so the 30 frames stepped below end while the answer is still
  // outstanding.
  net().On(kUpload, Answer::Body("1", Delay::Seconds(2)));
  LoadRun();
  EndRun(120);
  Step(30);
  EXPECT_EQ(FinalRank(), "Leaderboard rank: Loading...");
  EXPECT_EQ(HighRank(), "Leaderboard rank: Loading...");
  EXPECT_TRUE(Shown("EndPanel"));
}

TEST_F(ScoreUploadTest, TheEndPanelButtonsUploadAgain) {
  EndRunWith(120, Answer::TransportError("refused"));
  ASSERT_TRUE(Shown("ConnectionTryAgainButton"));
  net().On(kUpload, Answer::Body("1"));
  // The run has a rank but the best is unknown to the server, which is what makes the upload
  // button appear after the retry.
  net().On(kRanks, Answer::Body("9\t-1"));
  ASSERT_TRUE(Click("ConnectionTryAgainButton"));
  Settle();
  EXPECT_FALSE(Shown("ConnectionErrorPanel"));
  EXPECT_EQ(FinalRank(), "Leaderboard rank: 9");
  ASSERT_TRUE(Shown("UploadHighScoreButton"));
  ASSERT_TRUE(Click("UploadHighScoreButton"));
  Settle();
  // The run's end and the retry each send 120, then the other button sends the best. Three uploads
  // with a probe ping and a server ping each make the six pings below.
  EXPECT_EQ(UploadedScores(Sent(kUpload)), (std::vector<std::string>{"120", "120", "300"}));
  // Each upload runs its own reachability check.
  EXPECT_EQ(net().pings().size(), 6u);
}

TEST_F(ScoreUploadTest, ResubmittingBothUploadsTheBestFirstAndEachValueOnce) {
  struct Case {
    double best;
    double run;
    std::vector<std::string> uploads;  // after the one of the run's end
  };
  // The second and third rows guard the two ways to one upload: a best of 0 is skipped, and a best
  // equal to the run is not sent twice.
  const Case cases[] = {
      {300, 120, {"300", "120"}},
      {0, 120, {"120"}},    // no best stored: only the run
      {120, 120, {"120"}},  // the run set the best: once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    SeedRecord("tabbycat");
    net().ClearScripts();
    Reachable();
    net().On(kUpload, Answer::Body("1"));
    net().On(kRanks, Answer::Body("1\t1"));
    LoadRun();
    // The stored best as the case has it, without a run's end raising it.
    Data().playerSettings.highScore = c.best;
    // The score is set directly and the run is never ended here, so the resubmission is the only
    // source of uploads in each case. It has to follow LoadRun, which provides the run being
    // changed.
    gc().score = c.run;
    const std::size_t before = Sent(kUpload).size();
    gc().CallResubmitBothScores();
    Settle();
    const auto all = UploadedScores(Sent(kUpload));
    // Skips the uploads of earlier cases: the first case sends two, so the second starts at index
    // 2 and sees only its own "120".
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.uploads);
  }
}

TEST_F(ScoreUploadTest, LeavingTheRunWhileAskingDropsTheRequest) {
  // The answer is 600 seconds away, so the request is still in flight when the player leaves.
  net().On(kUpload, Answer::Body("1", Delay::Seconds(600)));
  LoadRun();
  EndRun(120);
  Settle();
  // Makes sure the upload has really gone out before the click; otherwise there would be nothing
  // to abandon.
  ASSERT_EQ(Sent(kUpload).size(), 1u);
  ASSERT_TRUE(Click("MenuButtonEnd"));
  Step(3);
  EXPECT_EQ(scenes().currentSceneName(), game::scenes::kMainMenu);
  // Exactly one request was dropped with the scene: the upload still waiting for its answer.
  EXPECT_EQ(net().abandonedRequests(), 1);
}

}  // namespace
}  // namespace onlinetest
