// End to end: the game's real client and real pings against the real
// lunadrift-server, started by the fixture on a free loopback port with its
// own database. One player's journey through the screens: a username made in
// the leaderboard's window, two runs whose ranks show on the end panel, a
// leaderboard page and the player's own rank, a rename, and the second
// rename refused until seven days have passed on the server's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "engine/net/RealNetwork.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/scenes/Scenes.h"
#include "protocol/TextForms.h"
#include "tests/game/online/LiveServerFixture.h"
#include "tests/support/ServerClient.h"
#include "tests/support/ServerProcess.h"

namespace onlinetest {
namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

class OnlineEndToEndTest : public LiveServerFixture {};

TEST_F(OnlineEndToEndTest, AJourneyThroughUsernamesRanksPagesAndRenames) {
  // Eleven other players, so the leaderboard has a second page.
  testsupport::ServerClient others(server.baseUrl());
  others.SetClock([&] { return server.clock(); });
  for (int i = 1; i <= 11; ++i) {
    const std::string name = "rival" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    ASSERT_EQ(others.Call(protocol::Endpoint::kUsersList, {name, ""}).body.substr(0, 2), "1\n") << "and the key";
    ASSERT_EQ(others.Call(protocol::Endpoint::kUpdateScore, {name, protocol::FormatDouble(1000.0 + i)}).body, "1");
  }
  SeedRecord("");

  // The menu is connected; a username is made from the leaderboard.
  LoadAtServer(game::scenes::kMainMenu);
  UntilText("InternetResults", "Connection successful.");
  ASSERT_TRUE(Click("LeaderboardButton"));
  UntilText("LeaderboardTotalScoresText", "Total Scores: 11");
  ASSERT_TRUE(Shown("LeaderboardNoUserButton"));
  ASSERT_TRUE(Click("LeaderboardNoUserButton"));
  EXPECT_EQ(SubmitName("rival01"), "Duplicate Username");
  ASSERT_TRUE(Click("UsernameOkayButton"));
  EXPECT_EQ(SubmitName("NightRunner"), "Success");
  EXPECT_EQ(Data().GetUserName(), "NightRunner");
  ASSERT_TRUE(Click("UsernameSuccessOkayButton"));

  // Two runs: each end panel shows both ranks.
  PlayRun(1500);
  UntilText("FinalScoreLeaderboard", "Leaderboard rank: 1");
  UntilText("HighScoreLeaderboardText", "Leaderboard rank: 1");
  PlayRun(1200);
  UntilText("FinalScoreLeaderboard", "Leaderboard rank: 2");
  UntilText("HighScoreLeaderboardText", "Leaderboard rank: 1");
  EXPECT_FALSE(Shown("ConnectionErrorPanel"));

  // The leaderboard: the first page, the own rank, the second page.
  LoadAtServer(game::scenes::kMainMenu);
  ASSERT_TRUE(Click("LeaderboardButton"));
  UntilText("UserStatusText", "NightRunner    High Score: 1500    Rank: 1");
  UntilText("LeaderboardTotalScoresText", "Total Scores: 13");
  // The best row is marked when the rank arrived before the page.
  std::string names = Text("LeaderboardUsernameText");
  for (const std::string_view mark : {game::HighScoreDownloader::kOwnRowOpen, game::HighScoreDownloader::kOwnRowClose}) {
    if (const std::size_t at = names.find(mark); at != std::string::npos) names.erase(at, mark.size());
  }
  EXPECT_NE(names.find("</size>NightRunner\nNightRunner\nrival11\n"), std::string::npos) << names;
  ASSERT_TRUE(Until([&] { return Shown("LeaderboardNextButton"); }));
  ASSERT_TRUE(Click("LeaderboardNextButton"));
  UntilText("LeaderboardRankText", std::string("<b>Rank</b>\n<size=8>\n</size>") + "11\n12\n13\n");
  EXPECT_EQ(Text("LeaderboardScoreText"), std::string("<b>Score</b>\n<size=8>\n</size>") + "1003\n1002\n1001\n");
  EXPECT_FALSE(Shown("LeaderboardNextButton"));

  // A rename; the next one within seven days is refused, after them it is not.
  ASSERT_TRUE(Click("ChangeUserButton"));
  EXPECT_EQ(SubmitName("DayRunner"), "Success");
  ASSERT_TRUE(Click("UsernameChangeSuccessOkayButton"));
  UntilText("UserStatusText", "DayRunner    High Score: 1500    Rank: 1");
  ASSERT_TRUE(Click("ChangeUserButton"));
  EXPECT_EQ(SubmitName("DuskRunner"), "Username Too New");
  EXPECT_EQ(Data().GetUserName(), "DayRunner");
  ASSERT_TRUE(Click("UsernameOkayButton"));
  server.AdvanceClock(7 * kDayMs + 1000);
  EXPECT_EQ(SubmitName("DuskRunner"), "Success");
}

}  // namespace
}  // namespace onlinetest
