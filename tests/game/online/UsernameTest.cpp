// Usernames: the local check (length, characters, the 170-word filter), the
// order of the task (pings first), every server answer in the results
// window, the request, and the panel as the leaderboard opens it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Scene.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/CreateUserName.h"
#include "game/online/HighScoreDownloader.h"
#include "game/scenes/Scenes.h"
#include "protocol/AccountSig.h"
#include "protocol/RequestHash.h"
#include "tests/game/online/OnlineFixture.h"

namespace onlinetest {
namespace {

using game::CreateUserName;

// The request test expects the field list, starting with "username=", to follow this address
// directly, so the constant must already end with whatever separates the two.
const std::string kUsers = game::config::kUsersUrl;

// The menu's component, as its scene wires it.
class UsernameCheckTest : public OnlineFixture {
 protected:
  // gtest calls this before each test body, so `names` points into a scene loaded for that test.
  // The fixture does not own the component, and another Load would leave the pointer stale.
  void SetUp() override {
    Load(game::scenes::kMainMenu);
    Step();
    names = FindComponent<CreateUserName>();
  }
  CreateUserName* names = nullptr;
};

// Calls the validator directly, with no panel and no server. The rows pin the length limits from
// both sides: 5 characters are refused, 6 and 20 accepted, 21 refused. Names that are to fail on
// the word filter, such as "hello123" with 8 plain characters, must pass the other checks,
// otherwise they would give kInvalid instead of kProfanity.
TEST_F(UsernameCheckTest, TheLocalCheck) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"", CreateUserName::kBlank},
      {"Player One", CreateUserName::kInvalid},  // a space is a character, not a blank name
      {"abcde", CreateUserName::kInvalid},
      {"abcdef", CreateUserName::kAccepted},
      {"abcdefghij0123456789", CreateUserName::kAccepted},
      {"abcdefghij0123456789x", CreateUserName::kInvalid},
      {"CatFan99", CreateUserName::kAccepted},
      {"cat_fan99", CreateUserName::kInvalid},
      {"katzenf\xC3\xA4n", CreateUserName::kInvalid},  // a letter outside ASCII
      {"hello123", CreateUserName::kProfanity},
      {"grasshopper", CreateUserName::kProfanity},
      {"potatoes", CreateUserName::kProfanity},
      {"butterfly", CreateUserName::kProfanity},
      {"GrassHopper", CreateUserName::kProfanity},  // checked in lower case
      {"mygonorrehea1", CreateUserName::kProfanity},
      {"a_b", CreateUserName::kInvalid},  // characters are checked before the length
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The quotes make
  // the empty name visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(names->ValidateNewUserName(c.name), c.code) << "'" << c.name << "'";
}

TEST_F(UsernameCheckTest, TheFilterHoldsTheWholeListAndEachWordMatches) {
  // ASSERT, because front(), index 84 and back() below would read out of range on a shorter list.
  ASSERT_EQ(names->profanityList.size(), 170u);
  EXPECT_EQ(names->profanityList.front(), "fuck");
  // Index 84 is the last entry of the first 85, half of the 170. With the first and last entries
  // it pins the order as well as the length.
  EXPECT_EQ(names->profanityList[84], "faeces");
  EXPECT_EQ(names->profanityList.back(), "weewee");
  // A set drops duplicates, so a size of 170 again means that no word is listed twice.
  const std::set<std::string> unique(names->profanityList.begin(), names->profanityList.end());
  EXPECT_EQ(unique.size(), 170u);
  // These spellings belong to the list as they stand. Correcting one there makes this loop fail.
  for (const char* unusual : {"gonorrehea", "mastabate", "masterbate", "cunillingus", "fucck"}) {
    EXPECT_TRUE(unique.count(unusual)) << unusual;
  }
  // Entries must be plain lower-case letters, since names are matched in lower case. The padding
  // shows that a word is found inside a longer name: "faeces" is looked for in "xxfaecesyy".
  for (const std::string& word : names->profanityList) {
    EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << word;
    EXPECT_TRUE(names->CheckForProfanity("xx" + word + "yy")) << word;
  }
  // The counterexample: a filter that answered true to everything would pass the loop above.
  EXPECT_FALSE(names->CheckForProfanity("whiskers"));
}

// The username panel in the menu, opened from the leaderboard.
class UsernamePanelTest : public OnlineFixture {
 protected:
  // Scripts only what the menu and the leaderboard ask for. The answer for a submitted name is
  // left to each test, and no scene is loaded here because the tests seed the player's record
  // before they load one.
  void SetUp() override {
    net().On(game::config::kVersionUrl, Answer::Body("0"));
    net().On(game::config::kHighScoreUrl, Answer::Body("0"));
    net().On(game::config::kLeaderboardUrl, Answer::Body("5"));
  }
  // `change` must fit the stored record: the tests pass true when a user name is stored and false
  // after SeedRecord(""). A failed ASSERT ends this helper, not the test that called it, so later
  // failures in that test may only be consequences.
  void OpenPanel(bool change) {
    Load(game::scenes::kMainMenu);
    Settle();
    ASSERT_TRUE(Click("LeaderboardButton"));
    Settle();
    ASSERT_TRUE(Click(change ? "ChangeUserButton" : "LeaderboardNoUserButton"));
    ASSERT_TRUE(Shown("UsernamePanel"));
  }
  // Returns without settling, so a caller can still look at the loading state. Tests that want the
  // outcome must call Settle() before they read the window.
  void Submit(const std::string& name) {
    Type("UserNameInput", name);
    ASSERT_TRUE(Click("UsernameSubmitButton"));
  }
  std::string Header() { return Text("UsernameResultsHeader"); }
  std::string Body() { return Text("UsernameResultsBody"); }
  // The one button the window ends with.
  std::string Button() {
    // Names are appended rather than returned at the first hit. Two buttons shown together give a
    // string that equals neither name, and none gives "", so a comparison with one name also
    // proves that the others are hidden.
    std::string shown;
    for (const char* b : {"UsernameOkayButton", "UsernameSuccessOkayButton", "UsernameChangeSuccessOkayButton"}) {
      if (Shown(b)) shown += b;
    }
    return shown;
  }
};

// The results window's texts for each outcome, as players are to read them.
struct Told {
  std::string header;
  std::string body;
};
// A second copy of the wording, kept apart from CreateUserName::ResultTexts so that the two can be
// compared. A changed text has to be changed in both places. kUnknown has no case of its own and
// takes the default, as does a code that is not listed.
Told TextsFor(int code) {
  switch (code) {
    case CreateUserName::kAccepted:
      return {"Success", "Your username has successfully been updated!"};
    case CreateUserName::kBlank:
      return {"Blank Username", "Please enter a username."};
    case CreateUserName::kInvalid:
      return {"Invalid Username",
              "Usernames must be between 6 and 20 characters and contain only letters and numbers."};
    case CreateUserName::kProfanity:
      return {"Offensive Username Detected",
              "Please help us keep this a friendly environment by avoiding use of profanity and other inappropriate "
              "words in your username."};
    case CreateUserName::kTaken:
      return {"Duplicate Username", "That username is already taken. Please choose a new username and try again."};
    case CreateUserName::kExchangeFailed:
      return {"Server Error", "There was an error uploading your username to our server. Please try again."};
    case CreateUserName::kNoInternet:
      return {"No Internet Connection",
              "To create a username, please check your internet connection settings and try again."};
    case CreateUserName::kServerUnreachable:
      return {"Server Error",
              Mail("Can't connect to the high scores server. If problem persists, please contact us at ")};
    case CreateUserName::kTooSoon:
      return {"Username Too New",
              "It's been less than 7 days since you last changed your username. Please wait before trying again."};
    case CreateUserName::kOutdated:
      return {"Old Game Version", "This feature works best with an updated game. Please update your game first."};
    case CreateUserName::kBanned:
      // The closing tag is added after Mail() returns, so that whatever Mail() makes of the
      // sentence stays inside the size markup opened in its argument.
      return {"Username Banned",
              Mail("<size=30>Upload failed: Username banned for violating our Terms and Conditions. If you believe "
                   "this is an error, please contact us at ") +
                  "</size>"};
    case CreateUserName::kForbidden:
      return {"Connection Failure",
              Mail("Unable to connect to server due to unusual activity. If this issue persists and you believe it "
                   "is an error, please contact us at ")};
    case CreateUserName::kDatabase:
      return {"Connection Failure",
              Mail("Unable to connect to database. If this issue persists, please contact us at ")};
    default:
      return {"Unknown Error",
              "We're sorry, an unknown error occurred. Please check the username you entered and try again."};
  }
}

// The code is not read back from the game. The test turns it into the expected texts through
// TextsFor and into the expected button.
struct AnswerCase {
  const char* name;
  Answer answer;
  int code;
};

// Runs the whole path from panel to results window for each answer. Three different failures share
// kExchangeFailed: the body "error", a status 500 and a request that got no answer. A 403 has an
// outcome of its own.
TEST_F(UsernamePanelTest, EachServerAnswerEndsInTheResultsWindow) {
  const AnswerCase cases[] = {
      {"accepted", Answer::Body("1"), CreateUserName::kAccepted},
      {"accepted with blanks", Answer::Body(" 1 \n"), CreateUserName::kAccepted},
      {"taken", Answer::Body("-2"), CreateUserName::kTaken},
      {"too soon", Answer::Body("-3"), CreateUserName::kTooSoon},
      {"banned", Answer::Body("-4"), CreateUserName::kBanned},
      {"error", Answer::Body("error"), CreateUserName::kExchangeFailed},
      {"refused", Answer::Status("HTTP/1.1 403 Forbidden"), CreateUserName::kForbidden},
      {"server error", Answer::Status("HTTP/1.1 500 Internal Server Error"), CreateUserName::kExchangeFailed},
      {"no answer", Answer::TransportError("refused"), CreateUserName::kExchangeFailed},
      {"storage", Answer::Body("PDO: Connection failed, sorry"), CreateUserName::kDatabase},
      {"unknown", Answer::Body("2"), CreateUserName::kUnknown},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in each round: after an accepted row the record holds "CatFan99", while the next row
    // opens the panel as a player without a name and expects the name to stay empty.
    SeedRecord("");
    net().On(kUsers, c.answer);
    OpenPanel(false);
    Submit("CatFan99");
    Settle();
    const Told texts = TextsFor(c.code);
    // The header alone does not identify the outcome. "Connection Failure" stands for both
    // kForbidden and kDatabase, so the body has to be compared too.
    EXPECT_EQ(Header(), texts.header);
    EXPECT_EQ(Body(), texts.body);
    // Acceptance is the one outcome that stores the name and shows the success button. The other
    // rows must leave the stored name empty.
    const bool ok = c.code == CreateUserName::kAccepted;
    EXPECT_EQ(Button(), ok ? "UsernameSuccessOkayButton" : "UsernameOkayButton");
    EXPECT_EQ(Data().GetUserName(), ok ? "CatFan99" : "");
  }
}

// Asks ResultTexts directly, without a panel, and so also covers outcomes that no server answer
// leads to. A code above 13 needs a higher loop bound as well as its case in TextsFor.
TEST_F(UsernamePanelTest, EveryOutcomeHasItsTexts) {
  for (int code = -1; code <= 13; ++code) {
    if (code == 0) continue;
    SCOPED_TRACE(code);
    const CreateUserName::Texts shown = CreateUserName::ResultTexts(code);
    EXPECT_EQ(shown.header, TextsFor(code).header);
    EXPECT_EQ(shown.body, TextsFor(code).body);
  }
}

TEST_F(UsernamePanelTest, TheRequestCarriesTheNameAsTypedAndTheOldOne) {
  SeedRecord("tabbycat", 500);
  net().On(kUsers, Answer::Body("1"));
  OpenPanel(true);
  EXPECT_EQ(Text("UsernamePanelHeaderText"), "Change Username");
  EXPECT_EQ(Text("UsernamePanelSubHeaderText"),
            "(Your previously uploaded scores will be updated to match your new username)");
  Submit("CatFan99");
  Settle();
  const std::string secret(game::config::kSecretUsersList);
  ASSERT_EQ(Sent(kUsers).size(), 1u);
  // The whole address is compared, so the field order is fixed and nothing may follow the hash for
  // this record. The hash covers the new name, the old name and the secret, joined without
  // separators in that order.
  EXPECT_EQ(Sent(kUsers)[0], kUsers + "username=CatFan99&oldusername=tabbycat&hash=" +
                                 protocol::Sha256Hex("CatFan99tabbycat" + secret));
  EXPECT_EQ(Data().GetUserName(), "CatFan99");
  EXPECT_EQ(Button(), "UsernameChangeSuccessOkayButton");
  // The success button closes both windows and the leaderboard shows the new name.
  net().On(game::config::kLeaderboardUrl, Answer::Body("7"));
  ASSERT_TRUE(Click("UsernameChangeSuccessOkayButton"));
  Settle();
  EXPECT_FALSE(Shown("UsernamePanel"));
  EXPECT_FALSE(Shown("UsernameResults"));
  // SetUp scripted rank 5, so a 7 here shows that the leaderboard was asked again after the click.
  // The score of 500 comes from the seeded record and survives the rename.
  EXPECT_EQ(Text("UserStatusText"), "CatFan99    High Score: 500    Rank: 7");
}

// An accepted answer may carry an account key on its second line. The test goes through three
// stages: a second line that is not a key, one that is, and a rename that has to be signed with
// the stored key.
TEST_F(UsernamePanelTest, TheNewNamesKeyIsKeptAndSignsTheRename) {
  const std::string key(64, 'e');
  SeedRecord("");
  // A second line that is no key is no key.
  net().On(kUsers, Answer::Body("1\nnot a key"));
  OpenPanel(false);
  Submit("CatFan99");
  Settle();
  EXPECT_EQ(Header(), "Success");
  EXPECT_EQ(Data().GetAccountKey(), "");

  // The first stage stored a name. The record is emptied so that the second stage is again a
  // creation, not a rename.
  SeedRecord("");
  net().On(kUsers, Answer::Body("1\n" + key + "\n"));
  OpenPanel(false);
  Submit("CatFan99");
  Settle();
  EXPECT_EQ(Header(), "Success");
  // ASSERT, because the rest of the test signs with this key and would mean nothing without it.
  ASSERT_EQ(Data().GetAccountKey(), key);
  const std::string created = Sent(kUsers).back();
  EXPECT_EQ(created.find("&ts="), std::string::npos) << "a new name acts for no account yet";

  // The rename acts for CatFan99: signed with its key; the plain "1" keeps it.
  ASSERT_TRUE(Click("UsernameSuccessOkayButton"));
  net().On(kUsers, Answer::Body("1"));
  OpenPanel(true);
  Submit("TabbyCat7");
  Settle();
  EXPECT_EQ(Data().GetUserName(), "TabbyCat7");
  EXPECT_EQ(Data().GetAccountKey(), key);
  const std::string renamed = Sent(kUsers).back();
  const std::size_t ts = renamed.find("&ts=");
  const std::size_t sig = renamed.find("&sig=");
  ASSERT_NE(ts, std::string::npos) << renamed;
  ASSERT_NE(sig, std::string::npos) << renamed;
  // Searches once in the part before "&ts=" and once in the whole address. If the hash came after
  // the time, the first search would give npos and the two positions would differ.
  EXPECT_EQ(renamed.substr(0, ts).find("&hash="), renamed.find("&hash=")) << "after the fields and hash";
  // The time is taken from the request, since this test sets no clock. "&ts=" is 4 characters
  // long: with "&ts=1700000000&sig=", ts at 0 and sig at 14, the length is 14 - 0 - 4 = 10 digits.
  const std::int64_t when = std::stoll(renamed.substr(ts + 4, sig - ts - 4));
  // "&sig=" is 5 characters long and the signature runs to the end of the address, so it must stay
  // the last field. The names are signed in the order new, old, the same as in the hash.
  EXPECT_EQ(renamed.substr(sig + 5),
            protocol::AccountSignature(key, protocol::Info(protocol::Endpoint::kUsersList),
                                       std::vector<std::string>{"TabbyCat7", "CatFan99"}, when));
}

// The word filter refuses the name locally, so no request goes out. The plain okay button closes
// just the results window, unlike the success button, which closes the panel as well.
TEST_F(UsernamePanelTest, AFailureKeepsThePanelForAnotherTry) {
  SeedRecord("");
  OpenPanel(false);
  EXPECT_EQ(Text("UsernamePanelHeaderText"), "Create Username");
  EXPECT_EQ(Text("UsernamePanelSubHeaderText"), "(To upload high scores)");
  Submit("grasshopper");
  Settle();
  EXPECT_EQ(Header(), "Offensive Username Detected");
  EXPECT_TRUE(Sent(kUsers).empty());
  ASSERT_TRUE(Click("UsernameOkayButton"));
  EXPECT_FALSE(Shown("UsernameResults"));
  EXPECT_TRUE(Shown("UsernamePanel"));
}

// Rows combine several problems to show which one is reported: the internet ping comes first, then
// the server ping, the stored version flag and last the name. "a b" with a lost probe gives
// kNoInternet, not kInvalid.
TEST_F(UsernamePanelTest, ThePingsComeFirst) {
  struct Case {
    const char* name;
    PingScript probe;
    PingScript server;
    bool outdated;
    std::string typed;
    int code;
  };
  const Case cases[] = {
      {"no internet, empty name", PingScript::Lost(), PingScript::Reply(5), false, "", CreateUserName::kNoInternet},
      {"no internet, bad name", PingScript::Lost(), PingScript::Reply(5), false, "a b", CreateUserName::kNoInternet},
      {"server lost", PingScript::Reply(5), PingScript::Lost(), false, "", CreateUserName::kServerUnreachable},
      {"outdated, bad name", PingScript::Reply(5), PingScript::Reply(5), true, "a b", CreateUserName::kOutdated},
      {"reachable, empty name", PingScript::Reply(5), PingScript::Reply(5), false, "", CreateUserName::kBlank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeedRecord("");
    OpenPanel(false);
    // Scripted after the panel is open, so that the submission meets these pings and not the
    // menu's own start.
    net().OnPing(kProbe, c.probe);
    net().OnPing(kServer, c.server);
    // Must come after OpenPanel: the menu's version check stores this flag itself, and would
    // overwrite a value saved earlier.
    Data().SaveIsUpdated(!c.outdated);
    Submit(c.typed);
    // Until the pings have ended the window only says it is loading.
    EXPECT_EQ(Header(), "Loading...");
    EXPECT_EQ(Body(), "Please wait.");
    EXPECT_EQ(Button(), "");
    Settle();
    EXPECT_EQ(Header(), TextsFor(c.code).header);
    EXPECT_EQ(Body(), TextsFor(c.code).body);
    EXPECT_EQ(Button(), "UsernameOkayButton");
    EXPECT_TRUE(Sent(kUsers).empty());
    // Makes both pings answer again before the next round loads the menu.
    Reachable();
  }
}

// The end panel's own username windows: a new name uploads both scores.
TEST_F(UsernamePanelTest, FromTheEndPanelANewNameUploadsTheScores) {
  SeedRecord("", 300);
  net().On(kUsers, Answer::Body("1"));
  net().On(game::config::kUpdateScoreUrl, Answer::Body("1"));
  // Two ranks separated by a tab. The first, 5, belongs to the run just ended and the second, 2,
  // to the best score, as the two labels checked below show.
  net().On(game::config::kGetLeaderboardRanksUrl, Answer::Body("5\t2"));
  Load(game::scenes::kMainScene);
  Step(5);
  // 120 stays below the seeded best of 300, so the run and the best are different scores and two
  // uploads are due.
  game::GameController::instance->score = 120;
  game::GameController::instance->GameEnd();
  Settle();
  ASSERT_TRUE(Click("NoUserButton"));
  // The helper works here too because the windows in this scene use the same object names as those
  // in the menu.
  Submit("CatFan99");
  Settle();
  ASSERT_TRUE(Click("UsernameSuccessOkayButton"));
  Settle();
  EXPECT_FALSE(Shown("UsernamePanel"));
  EXPECT_EQ(Sent(game::config::kUpdateScoreUrl).size(), 2u);  // the best, then this run
  EXPECT_EQ(Text("FinalScoreLeaderboard"), "Leaderboard rank: 5");
  EXPECT_EQ(Text("HighScoreLeaderboardText"), "Leaderboard rank: 2");
  EXPECT_FALSE(Shown("NoUserButton"));
}

}  // namespace
}  // namespace onlinetest
