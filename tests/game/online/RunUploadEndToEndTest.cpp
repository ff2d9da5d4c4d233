// End to end: a run the autoplay bot plays headless, recorded as the game
// records every run, goes up to the real lunadrift-server (with its pool of
// lunadrift-verify processes) before its score, and another player sees the
// score on the leaderboard once the server played the replay to it.
#include <gtest/gtest.h>

#include <string>

#include "game/Game.h"
#include "game/online/RunSubmitter.h"
#include "game/run/AutoplayBot.h"
#include "game/run/GameController.h"
#include "game/run/RunReplay.h"
#include "game/scenes/Scenes.h"
#include "protocol/TextForms.h"
#include "tests/game/online/LiveServerFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ServerClient.h"

namespace onlinetest {
namespace {

using protocol::Endpoint;

class RunUploadEndToEndTest : public LiveServerFixture {
 protected:
  // Every score waits for its run's replay before it is public.
  RunUploadEndToEndTest()
      : LiveServerFixture({{"verify_scores_above", "0"},
                           {"verify_workers", "1"},
                           {"verifier", std::string(game::BuildId()) + " " + LUNADRIFT_VERIFY_EXE}}) {}
  std::shared_ptr<game::RunRecorder> recorder_ = game::RecordRuns(app());
};

TEST_F(RunUploadEndToEndTest, AnAutoplayRunGoesUpWithItsReplayAndIsRankedForOthersOnceVerified) {
  testsupport::ServerClient other(server.baseUrl());
  // The name's account key comes on the answer's second line; the game signs with it.
  const std::string made = other.Call(Endpoint::kUsersList, {"autoplaycat", ""}).body;
  ASSERT_EQ(made.substr(0, 2), "1\n") << made;
  SeedRecord("autoplaycat");
  Data().SetAccountKey(made.substr(2));
  LoadAtServer(game::scenes::kMainScene);

  testsupport::LogCapture log;
  game::AutoplayBot bot(app());
  game::GameController& gc = *game::GameController::instance.get();
  ASSERT_TRUE(Until([&] {
    if (gc.gameOver) return true;
    bot.Frame();
    return false;
  })) << "the run did not end";
  const double score = gc.score;
  ASSERT_GT(score, 0);

  // The end panel as always: the run's rank, from the server that has it.
  ASSERT_TRUE(Until([&] {
    const std::string rank = Text("FinalScoreLeaderboard");
    return rank != "Leaderboard rank: Loading..." && rank.starts_with("Leaderboard rank: ");
  })) << Text("FinalScoreLeaderboard");
  EXPECT_EQ(Text("FinalScoreLeaderboard"), "Leaderboard rank: 1");
  EXPECT_FALSE(Shown("ConnectionErrorPanel"));
  game::RunSubmitter& runs = ctx().Shared<game::RunSubmitter>();
  EXPECT_TRUE(runs.queue(ctx()).entries().empty()) << "the server took the replay";
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();

  // Another player's leaderboard lists it once the server played the run.
  const std::string listed = "\nautoplaycat\t" + protocol::FormatDouble(score);
  ASSERT_TRUE(Until([&] {
    return other.Call(Endpoint::kGetLeaderboardScoresByPage, {"0"}).body.find(listed) != std::string::npos;
  })) << other.Call(Endpoint::kGetLeaderboardScoresByPage, {"0"}).body << server.log();
}

}  // namespace
}  // namespace onlinetest
