// The version check and the main menu's start: how versions compare, what
// each answer stores, the notifier at most once in three whole days, and the
// connection status label and code button that LoadUIElements prepares.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/core/EngineContext.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/IsUpdated.h"
#include "game/scenes/Scenes.h"
#include "game/ui/LoadUIElements.h"
#include "tests/game/online/OnlineFixture.h"

namespace onlinetest {
namespace {

using game::IsUpdated;

const std::string kVersion = game::config::kVersionUrl;

// Needs no scene. Versions compare as numbers, so "1.10" is 1.1 and lies below 1.9. Text that is
// not a number makes neither side outdated: for a game of "1.2.3", read as 0, a bare 0 < 9 would
// say older, yet the expected result is false.
TEST(VersionCompareTest, VersionsAreDecimalNumbers) {
  struct Case {
    const char* game;
    const char* server;
    bool older;
  };
  const Case cases[] = {
      {"1.4", "1.5", true},
      {"1.9", "1.10", false},  // 1.9 against 1.1
      {"1.2.3", "9.0", false},  // not one number: 0, never outdated
      {"1.5", "1.5", false},
      {"1.4", "0", false},
      {"1.4", "soon", false},
      {"1.4", " 1.5\n", true},
      {"1.4", "1,000.5", true},  // group separators
      {"1.4", "2e1", true},
      {"", "1.5", false},
      {"1.4", "1.5.", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUpdated::IsOlder(c.game, c.server), c.older) << c.game << " vs " << c.server;
  }
  // Compared with a small tolerance, since 1.1 has no exact binary form. The second line shows
  // that a minus sign is read as part of the number.
  EXPECT_FLOAT_EQ(IsUpdated::ParseVersion("1.10"), 1.1f);
  EXPECT_FLOAT_EQ(IsUpdated::ParseVersion("-2.5"), -2.5f);
}

class VersionCheckTest : public OnlineFixture {
 protected:
  // Members are built before this body runs, so the address of `clock` is already that of a
  // finished object.
  VersionCheckTest() { ctx().SetClock(&clock); }
  // The context belongs to the base fixture and outlives `clock`. The pointer is taken back here,
  // before the member is destroyed.
  ~VersionCheckTest() override { ctx().SetClock(nullptr); }
  // Seeded once per test and not in Visit(), so that several visits share what earlier ones
  // stored, such as the time of the last notifier.
  void SetUp() override { SeedRecord("tabbycat"); }

  // A visit to the menu with a game of version `gameVersion`.
  void Visit(const std::string& gameVersion = "1.4") {
    // The order matters: Load brings a new component, which must get its version before Settle
    // lets the check finish and compare it with the answer.
    Load(game::scenes::kMainMenu);
    FindComponent<IsUpdated>()->gameVersion = gameVersion;
    Settle();
  }
  bool NotifierShown() { return Shown("UpdateNotifierWindow"); }

  // Stands still unless a test calls Advance, so stored times can be compared exactly.
  engine::FixedClock clock{engine::DateTime(2026, 3, 1, 12, 0, 0)};
};

TEST_F(VersionCheckTest, AnOlderGameStoresFalseAndShowsTheNotifier) {
  net().On(kVersion, Answer::Body("1.5\n"));
  Visit();
  EXPECT_FALSE(Data().GetIsUpdated());
  EXPECT_TRUE(NotifierShown());
  EXPECT_EQ(Data().GetUpdateWindowLastDisplay(), clock.Now());
  // The request is the field alone: no query, no hash.
  ASSERT_EQ(Sent(kVersion).size(), 1u);
  EXPECT_EQ(Sent(kVersion)[0], kVersion);
  EXPECT_TRUE(net().requests()[0].hadCertificateHandler);
}

TEST_F(VersionCheckTest, TheNotifierShowsAtMostOnceInThreeWholeDays) {
  net().On(kVersion, Answer::Body("1.5"));
  Visit();
  ASSERT_TRUE(NotifierShown());
  const engine::DateTime first = clock.Now();
  // 172800 + 82800 = 255600 seconds, which is 2 whole days when divided by 86400. The 3600 added
  // later make 259200, exactly 3 days, and that already counts as due.
  clock.Advance(2 * 86400 + 23 * 3600);  // 2 days 23 hours: 2 whole days
  Visit();
  EXPECT_FALSE(NotifierShown());
  // A visit that shows nothing must not move the stored time. Otherwise the wait would start again
  // with each visit, and the third one would come just an hour after the last.
  EXPECT_EQ(Data().GetUpdateWindowLastDisplay(), first);
  clock.Advance(3600);  // 3 days
  Visit();
  EXPECT_TRUE(NotifierShown());
  EXPECT_EQ(Data().GetUpdateWindowLastDisplay(), clock.Now());
}

// Rows without a third value play version 1.4. The "refused" row carries the body "9", which would
// be newer, so it shows that the status decides before the body is read as a version.
TEST_F(VersionCheckTest, AnswersWithoutAUsableNewerVersionStoreTrue) {
  struct Case {
    const char* name;
    Answer answer;
    std::string gameVersion = "1.4";
  };
  const Case cases[] = {
      {"equal", Answer::Body("1.4")},
      {"1.9 vs 1.10", Answer::Body("1.10"), "1.9"},
      {"a game of 1.2.3", Answer::Body("9"), "1.2.3"},
      {"zero", Answer::Body("0")},
      {"minus one", Answer::Body("-1")},
      {"error", Answer::Body(" error ")},
      {"storage", Answer::Body("Connection failed")},
      {"refused", Answer::Status("HTTP/1.1 403 Forbidden", "9")},
      {"no answer", Answer::TransportError("refused")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().On(kVersion, c.answer);
    Load(game::scenes::kMainMenu);
    // Starting from false shows that the check itself wrote the true expected below. It has to be
    // saved before Settle, which lets the check finish.
    Data().SaveIsUpdated(false);  // a false flag lasts only until the next check
    FindComponent<IsUpdated>()->gameVersion = c.gameVersion;
    Settle();
    EXPECT_TRUE(Data().GetIsUpdated());
    EXPECT_FALSE(NotifierShown());
  }
}

TEST_F(VersionCheckTest, WithoutInternetTheFlagIsStoredTrueAndNothingIsAsked) {
  // Drops the scripts set up so far, so the lost probe is the one thing scripted for this menu.
  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Lost());
  Load(game::scenes::kMainMenu);
  Data().SaveIsUpdated(false);
  Settle();
  EXPECT_TRUE(Data().GetIsUpdated());
  EXPECT_TRUE(Sent(kVersion).empty());
}

TEST_F(VersionCheckTest, TheNotifierButtonsOpenTheStoreOrClose) {
  net().On(kVersion, Answer::Body("1.5"));
  Visit();
  ASSERT_TRUE(Click("UpdateCloseButton"));
  EXPECT_FALSE(NotifierShown());
  // The first showing stored its time. Less than three days later the notifier would stay hidden
  // and there would be no store button to click.
  clock.Advance(4 * 86400);
  Visit();
  ASSERT_TRUE(Click("UpdateStoreButton"));
  EXPECT_FALSE(NotifierShown());
  // ASSERT, because back() on an empty list is undefined.
  ASSERT_FALSE(app().platform().openedURLs().empty());
  EXPECT_EQ(app().platform().openedURLs().back(), game::config::kPlayStoreUrl);
}

// LoadUIElements: the status label, beside the version check on one component.
TEST_F(VersionCheckTest, TheMenuShowsTheConnectionStatus) {
  // The answer is held back for a second so that the single Step below still finds the check
  // running.
  net().On(kVersion, Answer::Body("1.5", Delay::Seconds(1)));
  Load(game::scenes::kMainMenu);
  Step();
  EXPECT_EQ(Text("InternetResults"), "Checking internet connection...");
  Settle();
  EXPECT_EQ(Text("InternetResults"), "Connection successful.");

  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Reply(5));
  net().OnPing(kServer, PingScript::Never());
  Load(game::scenes::kMainMenu);
  // Never() neither replies nor fails, so the check ends through its own timeout, and these 360
  // steps must outlast it. The text then says "(timeout)", which a lost ping does not.
  Step(6 * 60);
  EXPECT_EQ(Text("InternetResults"),
            Mail("Can't connect to high scores server (timeout). If problem persists, please contact us at "));
}

// Tells an answer from no answer: a status 500 still proves that the program is running, while a
// failed connection changes the label even though both pings succeeded.
TEST_F(VersionCheckTest, TheStatusLineSaysWhenTheServerProgramDoesNotAnswer) {
  // The pings reach the server's machine; only the version request reaches
  // the program behind it.
  struct Case {
    const char* name;
    Answer version;
    std::string status;
  };
  const Case cases[] = {
      {"an answer", Answer::Body("1.5"), "Connection successful."},
      {"an error answer is still an answer", Answer::Status("HTTP/1.1 500 Internal Server Error"),
       "Connection successful."},
      {"a refused connection", Answer::TransportError("Failed to connect to 127.0.0.1 port 8443: Couldn't connect"),
       "Score server not answering."},
      {"a late refusal", Answer::TransportError("Connection timed out", Delay::Seconds(2)),
       "Score server not answering."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing comes first because it would also remove the pings and the answer scripted next.
    net().ClearScripts();
    Reachable();
    net().On(kVersion, c.version);
    Load(game::scenes::kMainMenu);
    // Long enough for the row whose refusal arrives after two seconds.
    Step(3 * 60);
    EXPECT_EQ(Text("InternetResults"), c.status);
  }
  // An unreachable server keeps the check's own text.
  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Reply(5));
  net().OnPing(kServer, PingScript::Lost());
  Load(game::scenes::kMainMenu);
  Settle();
  EXPECT_EQ(Text("InternetResults"),
            Mail("Can't connect to high scores server. If problem persists, please contact us at "));
}

TEST_F(VersionCheckTest, TheCodeButtonIsShownAtTheStart) {
  Load(game::scenes::kMainMenu);
  auto& button = scene().CreateObject("EnterCodeButton");
  button.SetActive(false);
  // Wired by hand between Load and Step, so the component already has the button when it starts.
  // The button was made inactive, so being active afterwards is the component's doing.
  FindComponent<game::LoadUIElements>()->enterCodeButton = &button;
  Step();
  EXPECT_TRUE(button.activeSelf());
}

}  // namespace
}  // namespace onlinetest
