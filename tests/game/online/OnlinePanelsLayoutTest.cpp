// How the online panels look, laid out and drawn for real: a result window
// hides the panel it stands on while it shows, ten leaderboard places fill
// the columns, captions keep a margin inside their buttons, and the end
// panel's rank lines are not small print.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/Scenes.h"
#include "tests/game/online/OnlineFixture.h"

namespace onlinetest {
namespace {

class OnlinePanelsLayoutTest : public RunEndFixture {
 protected:
  void SetUp() override {
    SeedRecord("tabbycat", 1500);
    net().On(game::config::kVersionUrl, Answer::Body("0"));
    app().SetRenderEveryFrame(true);
  }
  engine::Rect ScreenRectOf(const std::string& name) { return Obj(name).Get<engine::RectTransform>()->ScreenRect(); }
  engine::Label& LabelOf(const std::string& name) { return *Obj(name).GetInChildren<engine::Label>(); }
};

TEST_F(OnlinePanelsLayoutTest, AResultWindowHidesThePanelItStandsOn) {
  SeedRecord("");
  // The server's ping answers late: the results window shows "Loading...",
  // much smaller than the username panel under it.
  net().OnPing(kServer, PingScript::Reply(20, Delay::Seconds(2)));
  net().On(game::config::kUsersUrl, Answer::Body("-2"));
  Load(game::scenes::kMainMenu);
  Step(5);
  ASSERT_TRUE(Click("LeaderboardButton"));
  ASSERT_TRUE(Click("LeaderboardNoUserButton"));
  ASSERT_TRUE(Shown("UsernamePanelBox"));
  Type("UserNameInput", "CatFan99");
  ASSERT_TRUE(Click("UsernameSubmitButton"));
  Step(2);
  EXPECT_EQ(Text("UsernameResultsHeader"), "Loading...");
  EXPECT_TRUE(Shown("UsernamePanel"));
  EXPECT_FALSE(Shown("UsernamePanelBox"));
  Step(3 * 60);
  EXPECT_EQ(Text("UsernameResultsHeader"), "Duplicate Username");
  ASSERT_TRUE(Click("UsernameOkayButton"));
  EXPECT_TRUE(Shown("UsernamePanelBox"));  // back to the panel, to try another name

  net().On(game::config::kImportCollectiblesUrl, Answer::Body("-1"));
  ASSERT_TRUE(Click("UsernameCancelButton"));
  ASSERT_TRUE(Click("LeaderboardCloseButton"));
  ASSERT_TRUE(Click("EnterCodeButton"));
  Type("EnterCodeInput", "AbCD1234efGH");
  ASSERT_TRUE(Click("RedeemButton"));
  EXPECT_FALSE(Shown("EnterCodePanelBox"));  // its close button no longer peeks out
  Step(3 * 60);  // past the late ping
  ASSERT_EQ(Text("EnterCodeResultHeader"), "Invalid Entry");
  ASSERT_TRUE(Shown("EnterCodeResultOk"));
  ASSERT_TRUE(Click("EnterCodeResultOk"));
  EXPECT_TRUE(Shown("EnterCodePanelBox"));
}

TEST_F(OnlinePanelsLayoutTest, TenPlacesFillTheColumnsAndCaptionsKeepAMargin) {
  std::string page = "40";
  for (int r = 1; r <= 10; ++r) page += "\ncat" + std::to_string(r) + "\t" + std::to_string(5000 - r);
  net().On(game::config::kHighScoreUrl, Answer::Body(page));
  net().On(game::config::kLeaderboardUrl, Answer::Body("7"));
  Load(game::scenes::kMainMenu);
  Settle();
  ASSERT_TRUE(Click("LeaderboardButton"));
  Settle();
  ASSERT_TRUE(Shown("ChangeUserButton"));
  const float column = ScreenRectOf("LeaderboardRankText").h;
  const float rows = LabelOf("LeaderboardRankText").renderedSize().y;
  EXPECT_LE(rows, column);
  EXPECT_GE(rows, 0.85f * column) << "the heading and ten places take " << rows << " of " << column << " px";

  const float button = ScreenRectOf("ChangeUserButton").w;
  const float caption = LabelOf("ChangeUserButton").renderedSize().x;
  EXPECT_LE(caption, 0.85f * button) << "\"Change username\" is " << caption << " px in a " << button << " px button";
}

TEST_F(OnlinePanelsLayoutTest, TheEndPanelsRankLinesAreReadable) {
  net().On(game::config::kUpdateScoreUrl, Answer::Body("1"));
  net().On(game::config::kGetLeaderboardRanksUrl, Answer::Body("23\t9"));
  LoadRun();
  EndRun(1240);
  Settle();
  ASSERT_TRUE(Shown("FinalScoreLeaderboard"));
  // At least four fifths of the best score's line under which it stands.
  const float best = LabelOf("BestScoreText").fontSize;
  EXPECT_GE(LabelOf("FinalScoreLeaderboard").fontSize, 0.8f * best);
  EXPECT_GE(LabelOf("HighScoreLeaderboardText").fontSize, 0.8f * best);
}

}  // namespace
}  // namespace onlinetest
