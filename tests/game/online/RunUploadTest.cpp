// Each run's replay on its way to the score server, on the scripted network:
// sent before the score and signed over its digest, the score waiting for
// its answer a few seconds at most while the end panel never waits, what
// stays on disk for the next upload, and runs played without a username.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/online/RunQueue.h"
#include "game/online/RunSubmitter.h"
#include "game/run/RunReplay.h"
#include "protocol/AccountSig.h"
#include "protocol/Replay.h"
#include "protocol/RequestHash.h"
#include "tests/game/online/OnlineFixture.h"
#include "tests/support/LogCapture.h"

namespace onlinetest {
namespace {

namespace fs = std::filesystem;

const std::string kSubmit = game::config::kSubmitRunUrl;
const std::string kUpload = game::config::kUpdateScoreUrl;
const std::string kRanks = game::config::kGetLeaderboardRanksUrl;

class RunUploadTest : public RunEndFixture {
 protected:
  void SetUp() override {
    SeedRecord("tabbycat", 300);
    net().On(kUpload, Answer::Body("1"));
    net().On(kRanks, Answer::Body("4\t2"));
  }

  // A run of a few seconds, then its end with `score`.
  void PlayRun(double score) {
    LoadRun();
    Step(90);
    EndRun(score);
  }

  // Indices into net().requests() of the requests starting with `prefix`.
  std::vector<std::size_t> Asked(const std::string& prefix) {
    std::vector<std::size_t> at;
    const auto& all = net().requests();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].url.starts_with(prefix)) at.push_back(i);
    }
    return at;
  }
  const testsupport::ScriptedNetwork::RequestLog& Request(std::size_t i) { return net().requests()[i]; }

  // The replay files waiting on disk, once the queue's writes are done.
  std::vector<std::string> Waiting() {
    ctx().Shared<game::RunSubmitter>().queue(ctx()).WaitForWrites();
    std::vector<std::string> files;
    const fs::path folder = dataDir() / game::RunQueue::kFolderName;
    if (!fs::exists(folder)) return files;
    for (const auto& f : fs::directory_iterator(folder)) {
      std::ifstream in(f.path(), std::ios::binary);
      files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }
  bool IsWaiting(const std::string& bytes) {
    const std::vector<std::string> files = Waiting();
    return std::find(files.begin(), files.end(), bytes) != files.end();
  }
};

TEST_F(RunUploadTest, TheReplayGoesFirstSignedOverItsDigestAndIsDroppedOnceTaken) {
  net().On(kSubmit, Answer::Body("1"));
  PlayRun(450);
  Settle();
  const std::vector<std::size_t> replays = Asked(kSubmit);
  const std::vector<std::size_t> scores = Asked(kUpload);
  ASSERT_EQ(replays.size(), 1u);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_LT(replays[0], scores[0]);

  const auto& sent = Request(replays[0]);
  EXPECT_TRUE(sent.post);
  EXPECT_TRUE(sent.hadCertificateHandler);
  EXPECT_EQ(sent.contentType, "application/octet-stream");
  const std::string digest = protocol::Sha256Hex(sent.body);
  const std::string secret(game::config::kSecretSubmitRun);
  EXPECT_EQ(sent.url, kSubmit + "username=tabbycat&replay=" + digest + "&hash=" +
                          protocol::Sha256Hex("tabbycat" + digest + secret));
  // The body is this run's replay, claiming the score the upload carries.
  const protocol::ReplayReadResult replay = protocol::ReadReplay(sent.body, game::BuildId());
  ASSERT_TRUE(replay.ok()) << replay.error.reason;
  EXPECT_EQ(replay.replay.score, 450);
  EXPECT_GT(replay.replay.frameTimes.size(), 90u);
  EXPECT_LT(sent.body.size(), 8u * 1024);

  // The end panel reads as it always did.
  EXPECT_EQ(Text("FinalScoreLeaderboard"), "Leaderboard rank: 4");
  EXPECT_EQ(Text("HighScoreLeaderboardText"), "Leaderboard rank: 2");
  EXPECT_TRUE(Waiting().empty());
}

TEST_F(RunUploadTest, AReachabilityCheckAnsweredAtOnceStillSendsTheEndingRunsReplayFirst) {
  // Pings on loopback can come back before the request returns: the upload
  // then reaches the score in the very call that ends the run, before the
  // recorder hands over the run's replay at the end of the frame.
  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Reply(1, Delay::Now()));
  net().OnPing(kServer, PingScript::Reply(1, Delay::Now()));
  net().On(kUpload, Answer::Body("1"));
  net().On(kRanks, Answer::Body("4\t2"));
  net().On(kSubmit, Answer::Body("1"));
  PlayRun(120);
  Settle();
  ASSERT_EQ(Asked(kSubmit).size(), 1u);
  ASSERT_EQ(Asked(kUpload).size(), 1u);
  EXPECT_LT(Asked(kSubmit)[0], Asked(kUpload)[0]);
  EXPECT_EQ(protocol::ReadReplay(Request(Asked(kSubmit)[0]).body).replay.score, 120);
  EXPECT_TRUE(Waiting().empty());
}

TEST_F(RunUploadTest, AnAccountWithAKeySignsItsReplayLikeItsScore) {
  const std::string key(64, 'a');
  Data().SetAccountKey(key);
  net().On(kSubmit, Answer::Body("1"));
  PlayRun(200);
  Settle();
  ASSERT_EQ(Asked(kSubmit).size(), 1u);
  const auto& sent = Request(Asked(kSubmit)[0]);
  const std::string digest = protocol::Sha256Hex(sent.body);
  const std::size_t ts = sent.url.find("&ts=");
  ASSERT_NE(ts, std::string::npos) << sent.url;
  const std::size_t sig = sent.url.find("&sig=", ts);
  ASSERT_NE(sig, std::string::npos) << sent.url;
  const std::int64_t when = std::stoll(sent.url.substr(ts + 4, sig - ts - 4));
  const std::array<std::string, 2> values = {"tabbycat", digest};
  EXPECT_EQ(sent.url.substr(sig + 5),
            protocol::AccountSignature(key, protocol::Info(protocol::Endpoint::kSubmitRun), values, when));
}

TEST_F(RunUploadTest, TheScoreWaitsForTheReplaysAnswerAFewSecondsAtMostAndTheEndPanelNotAtAll) {
  {
    SCOPED_TRACE("an answer after half a second");
    net().On(kSubmit, Answer::Body("1", Delay::Frames(30)));
    PlayRun(120);
    Step();
    EXPECT_TRUE(Shown("EndPanel"));
    Step(20);
    ASSERT_EQ(Asked(kSubmit).size(), 1u);
    EXPECT_TRUE(Asked(kUpload).empty()) << "the score waits for the replay's answer";
    EXPECT_EQ(Text("FinalScoreLeaderboard"), "Leaderboard rank: Loading...");
    Settle();
    ASSERT_EQ(Asked(kUpload).size(), 1u);
    EXPECT_EQ(Text("FinalScoreLeaderboard"), "Leaderboard rank: 4");
  }
  {
    SCOPED_TRACE("no answer ever");
    net().ClearScripts();
    Reachable();
    net().On(kUpload, Answer::Body("1"));
    net().On(kRanks, Answer::Body("7\t2"));
    net().On(kSubmit, Answer::Never());
    const std::size_t uploads = Asked(kUpload).size();
    PlayRun(130);
    Step();
    EXPECT_TRUE(Shown("EndPanel"));
    EXPECT_TRUE(Shown("PlayAgainButton"));
    Step(4 * 60);
    EXPECT_EQ(Asked(kUpload).size(), uploads);
    Step(2 * 60);  // past the wait's limit: the score goes out all the same
    ASSERT_EQ(Asked(kUpload).size(), uploads + 1);
    EXPECT_EQ(Text("FinalScoreLeaderboard"), "Leaderboard rank: 7");
    const std::string replay = Request(Asked(kSubmit).back()).body;
    EXPECT_TRUE(IsWaiting(replay));
    // Leaving drops the request; the replay stays for the next upload.
    ASSERT_TRUE(Click("PlayAgainButton"));
    Step(3);
    EXPECT_TRUE(IsWaiting(replay));
  }
}

TEST_F(RunUploadTest, OnlyAReplayThatDidNotReachTheServerStaysForTheNextUpload) {
  struct Case {
    const char* name;
    Answer answer;
    bool kept;
  };
  const Case cases[] = {
      {"taken", Answer::Body("1"), false},
      {"already there", Answer::Body(" 0\n"), false},
      {"refused or shed", Answer::Body("-1"), false},
      {"forged", Answer::Status("HTTP/1.1 403 Forbidden"), false},
      {"too large", Answer::Status("HTTP/1.1 413 Payload Too Large"), false},
      {"an answer nobody knows", Answer::Body("ok"), false},
      {"no answer", Answer::TransportError("Connection refused"), true},
      {"server error", Answer::Status("HTTP/1.1 500 Internal Server Error"), true},
      {"proxy without a server", Answer::Status("HTTP/1.1 503 Service Unavailable"), true},
      {"storage down", Answer::Body("Connection failed: no database"), true},
  };
  testsupport::LogCapture log;  // the refusals' lines
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    Reachable();
    net().On(kUpload, Answer::Body("1"));
    net().On(kRanks, Answer::Body("4\t2"));
    net().On(kSubmit, c.answer);
    PlayRun(120);
    Settle();
    ASSERT_FALSE(Asked(kSubmit).empty());
    // This run's replay is the newest, so the last one sent.
    EXPECT_EQ(IsWaiting(Request(Asked(kSubmit).back()).body), c.kept);
    // Whatever became of the replay, the score and its ranks are as before.
    EXPECT_LT(Asked(kSubmit).back(), Asked(kUpload).back());
    EXPECT_FALSE(Shown("ConnectionErrorPanel"));
    EXPECT_EQ(Text("FinalScoreLeaderboard"), "Leaderboard rank: 4");
  }
}

TEST_F(RunUploadTest, AReplayThatWasNotSentGoesWithTheNextUploadOldestFirst) {
  // The server does not answer its ping: nothing is sent, the replay waits.
  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Reply(12));
  net().OnPing(kServer, PingScript::Lost());
  PlayRun(120);
  Step(6 * 60);
  EXPECT_TRUE(Asked(kSubmit).empty());
  EXPECT_TRUE(Asked(kUpload).empty());
  ASSERT_EQ(Waiting().size(), 1u);
  const std::string first = Waiting()[0];

  net().ClearScripts();
  Reachable();
  net().On(kUpload, Answer::Body("1"));
  net().On(kRanks, Answer::Body("4\t2"));
  net().On(kSubmit, Answer::Body("1"));
  PlayRun(140);
  Settle();
  const std::vector<std::size_t> replays = Asked(kSubmit);
  ASSERT_EQ(replays.size(), 2u);
  EXPECT_EQ(Request(replays[0]).body, first);
  EXPECT_EQ(protocol::ReadReplay(Request(replays[1]).body).replay.score, 140);
  ASSERT_EQ(Asked(kUpload).size(), 1u);
  EXPECT_LT(replays[1], Asked(kUpload)[0]);
  EXPECT_TRUE(Waiting().empty());
}

TEST_F(RunUploadTest, ARunWithoutAUsernameIsKeptOnlyForANameMadeOnItsEndPanel) {
  net().On(kSubmit, Answer::Body("1"));
  SeedRecord("", 300);
  PlayRun(120);
  Settle();
  EXPECT_TRUE(Shown("NoUserButton"));
  EXPECT_TRUE(net().requests().empty());
  EXPECT_TRUE(Waiting().empty()) << "nothing of a run without an account is stored";

  // A name made on this end panel uploads both scores (as the username
  // window does): the run goes with them, under the new name, first.
  Data().SetUserName("calico");
  gc().CallResubmitBothScores();
  Settle();
  ASSERT_EQ(Asked(kSubmit).size(), 1u);
  EXPECT_NE(Request(Asked(kSubmit)[0]).url.find("username=calico&"), std::string::npos);
  EXPECT_EQ(protocol::ReadReplay(Request(Asked(kSubmit)[0]).body).replay.score, 120);
  EXPECT_LT(Asked(kSubmit)[0], Asked(kUpload)[0]);
  EXPECT_EQ(Asked(kUpload).size(), 2u);

  // Held for its own end panel only: the next run's name does not claim it.
  SeedRecord("", 300);
  PlayRun(90);
  Settle();
  SeedRecord("calico", 300);
  PlayRun(100);
  Settle();
  ASSERT_EQ(Asked(kSubmit).size(), 2u);
  EXPECT_EQ(protocol::ReadReplay(Request(Asked(kSubmit)[1]).body).replay.score, 100);
}

TEST_F(RunUploadTest, WaitingRunsOfAnotherAccountAreDropped) {
  net().On(kSubmit, Answer::TransportError("Connection refused"));
  PlayRun(120);
  Settle();
  ASSERT_EQ(Waiting().size(), 1u);
  SeedRecord("calico", 300);
  net().On(kSubmit, Answer::Body("1"));
  PlayRun(130);
  Settle();
  const std::vector<std::size_t> replays = Asked(kSubmit);
  ASSERT_EQ(replays.size(), 2u);
  EXPECT_NE(Request(replays[1]).url.find("username=calico&"), std::string::npos);
  EXPECT_TRUE(Waiting().empty());
}

}  // namespace
}  // namespace onlinetest
