// Import and treat codes on a scripted network, through the menu's panels:
// the code check, the confirmation question, the request, every answer, a
// reply applied in full (items locked again, the high score lowered, nothing
// worn, the shop and counter rebuilt, the record on disk before "Success"),
// and replies that change nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "game/data/DataController.h"
#include "game/data/RecordDump.h"
#include "game/data/SecurePlayerPrefs.h"
#include "game/online/DataImport.h"
#include "game/online/DataImport_CollectiblesCode.h"
#include "game/online/ValidateCode.h"
#include "game/outfits/CustomizeHatsController.h"
#include "protocol/AccountSig.h"
#include "protocol/RequestHash.h"
#include "tests/game/online/ProgressFixture.h"

namespace {

using progresstest::kProbe;
using progresstest::kServer;
using progresstest::Mail;
using testsupport::Answer;
using testsupport::PingScript;

// The texts the import and the treat codes share.
std::string DownloadError() {
  // Expected for transport failures and also for replies that arrive but can't be used, so the
  // text alone doesn't tell the two apart.
  return Mail("There was an error downloading your data. Please try again. If error persists, please contact ");
}
// Belongs to the answer "-3", under the header "Database Error".
std::string ProcessingError() {
  return Mail("There was an error processing the data. Please try again. If error persists, please contact ");
}
// Belongs to HTTP status 403, whatever the body says.
std::string UnusualActivity() {
  return Mail(
      "Unable to connect to server due to unusual activity. If this issue persists and you believe it is an error, "
      "please contact us at ");
}
// Belongs to a body that reports "Connection failed", which arrives without an HTTP error.
std::string DatabaseDown() {
  return Mail("Unable to connect to database. If this issue persists, please contact us at ");
}

// The results are 1 for a well-formed code, 2 for an empty one and 3 for anything else. Empty has
// its own number, so it must be tested before the length.
TEST(ValidateCodeTest, TwelveAsciiLettersAndDigitsInEitherCase) {
  const game::ValidateCode check;
  struct Case {
    const char* code;
    int result;
  };
  // The accented letter is two bytes, so that code has 12 visible characters but 13 bytes. Its
  // literal is split because a hex escape takes in every hex digit after it, and the following "b"
  // would be read as part of it.
  for (const Case& c : {Case{"", 2}, Case{"Ab3dE5fG7hJ9", 1}, Case{"abcdefghijkl", 1}, Case{"ABCDEFGH1234", 1},
                        Case{"Ab3dE5fG7hJ", 3}, Case{"Ab3dE5fG7hJ9k", 3}, Case{"Ab3dE5 G7hJ9", 3},
                        Case{"Ab3dE5-G7hJ9", 3}, Case{" Ab3dE5fG7hJ", 3}, Case{"\xc3\x84" "b3dE5fG7hJ9", 3},
                        Case{"            ", 3}}) {
    EXPECT_EQ(check.ValidateEnteredCode(c.code), c.result) << '"' << c.code << '"';
  }
}

// Only the exact text "0" is false. Near misses such as "00", " 0" and even "False" or an empty
// line are true, and the import relies on this for its flag lines.
TEST(ImportReplyTest, StringToBoolIsFalseOnlyForZero) {
  EXPECT_FALSE(game::DataImport::StringToBool("0"));
  for (const char* t : {"1", "true", "", "00", " 0", "False"}) EXPECT_TRUE(game::DataImport::StringToBool(t)) << t;
}

// A backup reply: "1", the record, 20 flags.
struct Reply {
  // The defaults make a complete, valid reply, so a test changes only the field it is about. The
  // text has 26 lines: the leading "1", five fields and 20 flags.
  std::string user = "CatFan99";
  std::string terms = "1";
  std::string high = "1500";
  std::string treats = "2750";
  std::string about = "1";
  std::vector<std::string> flags = std::vector<std::string>(20, "0");
  // Ends without a line break, so tests can append further lines by starting them with one.
  std::string Text() const {
    std::string t = "1\n" + user + "\n" + terms + "\n" + high + "\n" + treats + "\n" + about;
    for (const std::string& f : flags) t += "\n" + f;
    return t;
  }
};

class ImportTest : public progresstest::ProgressFixture {
 protected:
  void SetUp() override { OpenMenu(); }
  // Looked up on each call and not kept, because DeviceProgress opens the menu a second time.
  game::DataImport& Import() { return *FindComponent<game::DataImport>(); }

  // The player's way: the backup panel, its import button, the two fields,
  // Import, then Continue on the question.
  void ImportAs(const std::string& user, const std::string& code) {
    // Starts from the title screen, so an earlier run must have closed its panels first. A failed
    // ASSERT leaves only this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(Click("SettingsButton"));
    ASSERT_TRUE(Click("BackupButton"));
    ASSERT_TRUE(Click("OpenImportButton"));
    ASSERT_TRUE(Shown("ImportPanel"));
    Import().usernameInputField->SetText(user);
    Import().codeInputField->SetText(code);
    ASSERT_TRUE(Click("ImportButton"));
    ASSERT_TRUE(Shown("ImportConfirm"));
    ASSERT_TRUE(Click("ImportConfirmContinue"));
    ASSERT_TRUE(Shown("ImportResult"));
    // "Running..." is the header while the request is under way, so the texts may be compared only
    // after it has gone.
    ASSERT_TRUE(WaitForOutcome("ImportResultHeader", "Running..."));
  }
  // Names the buttons of both endings, since a failed import shows the Ok button and a successful
  // one the Success button. Closing back to the title screen lets ImportAs run again in the same
  // test.
  void Close() { ClickShown({"ImportResultOk", "ImportResultSuccess", "ImportClose"}); }
  // This device's progress before an import: more than the backup holds.
  void DeviceProgress() {
    // The numbers tell replacing from merging: against a backup of 1500 and 2750, keeping the
    // higher score would leave 5000 and adding the treats would give 2850.
    game::DataController& d = Data();
    d.SetUserName("OldName1");
    ASSERT_TRUE(d.SaveHighScore(std::string_view("5000")));
    ASSERT_TRUE(d.SetTotalCollectibles("100"));
    // Both items are unlocked and then worn, while the default reply has them locked. An import
    // must therefore undo both states.
    d.LockUnlockCollectible("cap_red", true);
    d.LockUnlockCollectible("bowtie_red", true);
    d.SaveHat("cap_red");
    d.SaveNeckwear("bowtie_red");
    OpenMenu();  // as the player finds it
  }
  // Reads the preference store directly, so a value that changed only in the data controller's
  // memory doesn't pass for a stored one.
  std::string Stored(const std::string& key) {
    return game::SecurePlayerPrefs::GetString(*ctx().store, key, game::config::kPasswordKey);
  }
  // A dump of the settings as a whole, so one comparison also catches a change in a field that no
  // test names.
  nlohmann::ordered_json Record() { return game::RecordDump::ToJson(Data().playerSettings); }
};

TEST_F(ImportTest, TheQuestionNamesWhatHappensToTheUsername) {
  game::DataImport& import = Import();
  import.usernameInputField->SetText("CatFan99");
  import.CheckImport();
  // With no name stored there is nothing to compare, so this case has its own question and doesn't
  // count as a mismatch.
  EXPECT_EQ(import.confirmImportDetails->text,
            "You currently do not have a username set. Your username will be set to the username you entered, and your "
            "save file will be overwritten with the backup file on the server. Continue?");
  // Differs from the entered "CatFan99" only in letter case, which has to count as the same name.
  Data().SetUserName("catFAN99");
  import.CheckImport();
  EXPECT_EQ(
      import.confirmImportDetails->text,
      "The username you inputted matches your current username. Your save file will be overwritten with the backup "
      "file on the server. Continue?")
      << "letter case aside";
  import.usernameInputField->SetText("Another1");
  import.CheckImport();
  EXPECT_EQ(
      import.confirmImportDetails->text,
      "The username you inputted does not match your current username. Your username will be changed to the "
      "username you are importing from, your save file will be overwritten with the backup file on the server, and "
      "your high scores will be merged. Continue?");
  // CheckImport keeps the name the question was about. The request must use this kept value, not
  // whatever the field holds later.
  EXPECT_EQ(import.enteredUserName, "Another1");
}

TEST_F(ImportTest, TheRequestStartsWithAmpersandAndCarriesWhatWasConfirmed) {
  Data().SetUserName("OldName1");
  // Any answer would do here, since only the request is examined. This one ends the import without
  // touching the record.
  net().On(game::config::kImportUrl, Answer::Body("-1"));
  game::DataImport& import = Import();
  import.usernameInputField->SetText("CatFan99");
  import.codeInputField->SetText("Ab3dE5fG7hJ9");
  import.CheckImport();
  import.codeInputField->SetText("edited after the question");
  import.RunImport();
  ASSERT_TRUE(WaitForOutcome("ImportResultHeader", "Running..."));
  const std::vector<std::string> sent = Sent(game::config::kImportUrl);
  ASSERT_EQ(sent.size(), 1u);
  // The hash covers the new name, the old name, the code and the secret, joined in that order with
  // no separators. The code is the one present when the question was asked, not the later edit. No
  // account key is set, so the request ends at the hash, without the time and signature seen in
  // the account key test.
  EXPECT_EQ(sent[0], std::string(game::config::kImportUrl) +
                         "&username=CatFan99&oldusername=OldName1&code=Ab3dE5fG7hJ9&hash=" +
                         protocol::Sha256Hex("CatFan99OldName1Ab3dE5fG7hJ9" +
                                             std::string(game::config::kSecretImportBackup)));
}

TEST_F(ImportTest, AReplyReplacesTheProgressAndIsOnDiskBeforeSuccessShows) {
  DeviceProgress();
  Reply reply;
  reply.high = " 1500";  // lower than this device's, and with a stray blank
  reply.flags[0] = "1";   // topHat_red
  // Together with the "1" above and the empty line below, this covers three spellings of unlocked:
  // whatever isn't "0" counts.
  reply.flags[15] = "true";  // fishnecklace_gold
  reply.flags[17] = "";      // spiderwebnecklace
  // cap_red (4) and bowtie_red (13) stay "0": this device loses them.
  net().On(game::config::kImportUrl, Answer::Body(reply.Text() + "\nextra\nlines"));

  // Watches the result in the frame it changes, before the frame's own
  // store write.
  struct Watch : engine::Component {
    engine::Label* header = nullptr;
    engine::PreferenceStore* store = nullptr;
    bool sawSuccess = false;
    // Starts as true, so the test can't pass on this value unless the watcher really saw the
    // success text.
    bool unsavedAtSuccess = true;
    void LateUpdate() override {
      // Takes the reading only in the first frame that shows "Success". In a later frame the
      // regular store write could already have hidden a missing save.
      if (!sawSuccess && header->text == "Success") {
        sawSuccess = true;
        unsavedAtSuccess = store->hasUnsavedChanges();
      }
    }
  };
  // Added after DeviceProgress, which opens the menu anew, and before ImportAs, so the watcher and
  // its label are in the scene where the import runs.
  Watch& watch = scene().CreateObject("Watch").Add<Watch>();
  watch.header = Import().importResultHeader;
  watch.store = ctx().store;

  ImportAs("CatFan99", "Ab3dE5fG7hJ9");
  EXPECT_EQ(Text("ImportResultHeader"), "Success");
  EXPECT_EQ(Text("ImportResultBody"), "Your data has been imported into your game.");
  EXPECT_TRUE(Shown("ImportResultSuccess"));
  EXPECT_FALSE(Shown("ImportResultOk"));
  ASSERT_TRUE(watch.sawSuccess);
  EXPECT_FALSE(watch.unsavedAtSuccess) << "the imported record is written before the success text";
  Screenshot("import-success");

  const game::DataController& d = Data();
  EXPECT_EQ(d.GetUserName(), "CatFan99");
  EXPECT_EQ(d.GetTermsAgree(), 1);
  EXPECT_EQ(d.GetHighScore(), 1500) << "lowered to the backup's";
  EXPECT_EQ(d.GetTotalCollectibles(), 2750) << "replaced, not added";
  EXPECT_TRUE(d.GetAboutReward());
  EXPECT_TRUE(d.GetTopHatRedUnlocked());
  EXPECT_TRUE(d.GetFishNecklaceGoldUnlocked());
  EXPECT_TRUE(d.GetSpiderWebNecklaceUnlocked()) << "an empty flag line counts as unlocked";
  EXPECT_FALSE(d.GetCapRedUnlocked()) << "an item the backup lacks is locked again";
  EXPECT_FALSE(d.GetBowtieRedUnlocked());
  EXPECT_FALSE(d.GetTopHatPurpleUnlocked());
  // The hat worn before was cap_red, which the backup locks. The import takes off the neckwear as
  // well.
  EXPECT_EQ(d.GetHat(), "");
  EXPECT_EQ(d.GetNeckwear(), "");
  // The reply had " 1500", so the stored text shows that the number is written afresh and the
  // stray blank isn't copied.
  EXPECT_EQ(Stored("highScore"), "1500");
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 2750");
  // The shop was rebuilt from the imported record.
  const auto& hats = FindComponent<game::CustomizeHatsController>()->hatArray;
  // The shop's order isn't the reply's: topHat_red is index 2 here but flag 0, and cap_red is
  // index 5 here but flag 4.
  EXPECT_TRUE(hats[2].GetUnlocked()) << "topHat_red";
  EXPECT_FALSE(hats[5].GetUnlocked()) << "cap_red";

  // What a restarted game reads from the data folder.
  engine::PreferenceStore disk;
  // A second store opened on the same folder sees only what was written to disk, not the running
  // game's memory.
  ASSERT_TRUE(disk.Open(dataDir().string()));
  EXPECT_EQ(game::SecurePlayerPrefs::GetString(disk, "userName", game::config::kPasswordKey), "CatFan99");
  EXPECT_EQ(game::SecurePlayerPrefs::GetString(disk, "totalCollectibles", game::config::kPasswordKey), "2750");
  // A locked item has no key at all. It isn't stored as "0", so code that looks for the key finds
  // nothing.
  EXPECT_FALSE(game::SecurePlayerPrefs::HasKey(disk, "cap_red"));

  // One click on this button closes both the result and the import panel behind it.
  ASSERT_TRUE(Click("ImportResultSuccess"));
  EXPECT_FALSE(Shown("ImportPanel"));
  EXPECT_FALSE(Shown("ImportResult"));
}

TEST_F(ImportTest, TheAccountsKeyAfterTheRecordReplacesTheDevicesOwn) {
  // Both keys have the valid length of 64 and differ in each character, so a leftover or mixed key
  // would show up.
  const std::string own(64, 'a');
  const std::string imported(64, 'b');
  struct Case {
    const char* name;
    std::string keyLine;
    std::string kept;
  };
  // The key is an optional 27th line. If it is missing or malformed, as with 63 characters, the
  // import still succeeds but the device's old key is removed, because it belonged to the name
  // being replaced.
  for (const Case& c : {Case{"the account's key", "\n" + imported, imported},
                        Case{"none: an account from before keys", "", ""},
                        Case{"a line that is no key", "\n" + std::string(63, 'b'), ""}}) {
    SCOPED_TRACE(c.name);
    // Repeated for each case, since the previous import has turned the record into CatFan99's.
    DeviceProgress();
    Data().SetAccountKey(own);
    net().On(game::config::kImportUrl, Answer::Body(Reply{}.Text() + c.keyLine));
    // The list of sent requests grows through the loop, so each case checks for exactly one more.
    const std::size_t before = Sent(game::config::kImportUrl).size();
    ImportAs("CatFan99", "Ab3dE5fG7hJ9");
    EXPECT_EQ(Text("ImportResultHeader"), "Success");
    EXPECT_EQ(Data().GetAccountKey(), c.kept) << "the old name's key goes with the old name";
    engine::PreferenceStore disk;
    ASSERT_TRUE(disk.Open(dataDir().string()));
    EXPECT_EQ(game::SecurePlayerPrefs::GetString(disk, "accountKey", game::config::kPasswordKey), c.kept);

    // The request acted for OldName1: signed with the device's own key.
    const std::vector<std::string> sent = Sent(game::config::kImportUrl);
    ASSERT_EQ(sent.size(), before + 1);
    const std::size_t ts = sent.back().find("&ts=");
    const std::size_t sig = sent.back().find("&sig=");
    ASSERT_TRUE(ts != std::string::npos && sig != std::string::npos) << sent.back();
    // The time is cut from the request itself, as the test can't know it beforehand. In
    // "&ts=17&sig=ab" the markers are at 0 and 6, so 6 - 0 - 4 = 2 characters give "17". The
    // signature runs to the end of the address, so it has to stay the last parameter.
    EXPECT_EQ(sent.back().substr(sig + 5),
              protocol::AccountSignature(own, protocol::Info(protocol::Endpoint::kImportBackup),
                                         std::vector<std::string>{"CatFan99", "OldName1", "Ab3dE5fG7hJ9"},
                                         std::stoll(sent.back().substr(ts + 4, sig - ts - 4))));
    ASSERT_TRUE(Click("ImportResultSuccess"));
  }
}

TEST_F(ImportTest, AShortOrUnreadableReplyChangesNothing) {
  DeviceProgress();
  struct Case {
    const char* name;
    // Null for the rows that give a whole body in `raw`, hence the test before the call.
    std::function<void(Reply&)> edit;
    std::string raw;  // the whole body instead, when not empty
  };
  // Most rows spoil one field of an otherwise valid reply, so the refusal can only come from that
  // field. The bounds are separate from readability: 1e999 doesn't fit a double, while 1e16 and
  // 1.797e308 do and are refused for their size. 99999999999 is a fine integer but above the int
  // maximum of 2147483647.
  const std::vector<Case> cases = {
      {"25 lines", [](Reply& r) { r.flags.pop_back(); }, ""},
      {"terms not an integer", [](Reply& r) { r.terms = "1.5"; }, ""},
      {"terms beyond an int", [](Reply& r) { r.terms = "99999999999"; }, ""},
      {"high score not a number", [](Reply& r) { r.high = "lots"; }, ""},
      {"treats empty", [](Reply& r) { r.treats = ""; }, ""},
      {"treats not finite", [](Reply& r) { r.treats = "1e999"; }, ""},
      // Well-formed but impossible: values this game never exports.
      {"negative treats", [](Reply& r) { r.treats = "-5"; }, ""},
      {"hugely negative treats", [](Reply& r) { r.treats = "-1e300"; }, ""},
      {"treats past the server's bound", [](Reply& r) { r.treats = "1e16"; }, ""},
      {"a high score of the largest double", [](Reply& r) { r.high = "1.797e308"; }, ""},
      {"a negative high score", [](Reply& r) { r.high = "-1"; }, ""},
      {"terms below -1", [](Reply& r) { r.terms = "-5"; }, ""},
      {"no username", [](Reply& r) { r.user = ""; }, ""},
      {"a username that is not letters and digits", [](Reply& r) { r.user = "Cat&code=x"; }, ""},
      {"line 0 is not 1", nullptr, "0\nCatFan99"},
      {"just 1", nullptr, "1"},
  };
  // Taken once before the loop: if one case let something through, the later ones would fail too.
  const nlohmann::ordered_json before = Record();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply;
    if (c.edit) c.edit(reply);
    net().On(game::config::kImportUrl, Answer::Body(c.raw.empty() ? reply.Text() : c.raw));
    ImportAs("CatFan99", "Ab3dE5fG7hJ9");
    EXPECT_EQ(Text("ImportResultHeader"), "Unknown Error");
    EXPECT_EQ(Text("ImportResultBody"), DownloadError());
    EXPECT_TRUE(Shown("ImportResultOk"));
    // In several cases good lines, such as the username, come before the bad one. An unchanged
    // record shows that the whole reply is checked before anything is applied.
    EXPECT_EQ(Record(), before);
    // An import that went through would have taken the hat off, so this also shows that the stored
    // outfit was left alone.
    EXPECT_EQ(Stored("playerHat"), "cap_red");
    Close();
  }
}

TEST_F(ImportTest, EveryFailingAnswerEndsInItsTexts) {
  const std::string invalid =
      "Please ensure the code and username combination you entered match what you received when you exported your "
      "data. A code can only be used once and must be used within 24 hours. Check your entry and try again.";
  struct Case {
    const char* name;
    Answer answer;
    std::string header;
    std::string body;
  };
  // The headers are compared exactly: "Connection failure" for 403 has a small f here, unlike the
  // storage case below and the treat codes. The HTTP status outranks the body, so a 502 carrying
  // "-1" is an unknown error and not an invalid entry. "Connection failed" is recognised after a
  // leading "1", before the reply could be refused as too short.
  const std::vector<Case> cases = {
      {"403", Answer::Status("HTTP/1.1 403 Forbidden", "-1"), "Connection failure",
       UnusualActivity()},
      {"transport error before the body's -1", Answer::Status("HTTP/1.1 502 Bad Gateway", "-1"), "Unknown Error",
       DownloadError()},
      {"-2", Answer::Body("-2"), "Unknown Error", DownloadError()},
      {"-3", Answer::Body("-3"), "Database Error", ProcessingError()},
      {"-1", Answer::Body("-1"), "Invalid Entry", invalid},
      {"storage down", Answer::Body("1\nConnection failed"), "Connection Failure",
       DatabaseDown()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().On(game::config::kImportUrl, c.answer);
    ImportAs("CatFan99", "Ab3dE5fG7hJ9");
    EXPECT_EQ(Text("ImportResultHeader"), c.header);
    EXPECT_EQ(Text("ImportResultBody"), c.body);
    EXPECT_TRUE(Shown("ImportResultOk"));
    EXPECT_FALSE(Shown("ImportResultSuccess"));
    Close();
  }
}

TEST_F(ImportTest, ABadCodeOrAnOldVersionStopsBeforeAnyPing) {
  // Compared with a count from the start instead of zero, so pings made before the import don't
  // matter.
  const std::size_t pings = net().pings().size();
  ImportAs("CatFan99", "");
  EXPECT_EQ(Text("ImportResultHeader"), "Invalid Entry");
  EXPECT_EQ(Text("ImportResultBody"), "Please check the code you entered and try again.");
  Close();
  ImportAs("CatFan99", "Ab3dE5fG7hJ");
  EXPECT_EQ(Text("ImportResultHeader"), "Invalid Entry");
  Close();
  // The code used next is well formed, which leaves the outdated version as the only reason to
  // stop.
  Data().SaveIsUpdated(false);
  ImportAs("CatFan99", "Ab3dE5fG7hJ9");
  EXPECT_EQ(Text("ImportResultHeader"), "Old Game Version");
  EXPECT_EQ(Text("ImportResultBody"),
            "This feature works best with an updated game. Please update your game before performing an import.");
  EXPECT_EQ(net().pings().size(), pings);
  EXPECT_TRUE(Sent(game::config::kImportUrl).empty());
}

TEST_F(ImportTest, TheConfirmationWindowShowsTheQuestion) {
  Data().SetUserName("OldName1");
  ASSERT_TRUE(Click("SettingsButton"));
  ASSERT_TRUE(Click("BackupButton"));
  ASSERT_TRUE(Click("OpenImportButton"));
  Import().usernameInputField->SetText("CatFan99");
  Import().codeInputField->SetText("Ab3dE5fG7hJ9");
  ASSERT_TRUE(Click("ImportButton"));
  // The same question as in the direct CheckImport test, but reached by clicks, so this also
  // covers the wiring from the import button to the confirmation window.
  EXPECT_EQ(
      Text("ImportConfirmText"),
      "The username you inputted does not match your current username. Your username will be changed to the "
      "username you are importing from, your save file will be overwritten with the backup file on the server, and "
      "your high scores will be merged. Continue?");
  Screenshot("import-confirm");
  ASSERT_TRUE(Click("ImportConfirmCancel"));
  EXPECT_FALSE(Shown("ImportConfirm"));
  // Cancelling must leave no trace on the server, since a code can be used only once.
  EXPECT_TRUE(Sent(game::config::kImportUrl).empty());
}

// ---- Treat codes ----

class TreatCodeTest : public progresstest::ProgressFixture {
 protected:
  void SetUp() override {
    OpenMenu();
    // A known start of 100 makes the sums plain: a grant of 250 must give 350, and a refused one
    // must leave 100.
    ASSERT_TRUE(Data().SetTotalCollectibles("100"));
  }
  // Unlike an import, redeeming asks no question: one click sends the code. "Downloading..." is
  // the header to wait out here.
  void Redeem(const std::string& code) {
    ASSERT_TRUE(Shown("EnterCodeButton")) << "shown when the menu starts";
    ASSERT_TRUE(Click("EnterCodeButton"));
    FindComponent<game::DataImport_CollectiblesCode>()->codeInputField->SetText(code);
    ASSERT_TRUE(Click("RedeemButton"));
    ASSERT_TRUE(WaitForOutcome("EnterCodeResultHeader", "Downloading..."));
  }
  // Covers both endings, so the loops below can redeem again from the title screen.
  void Close() { ClickShown({"EnterCodeResultOk", "EnterCodeResultSuccess", "EnterCodeClose"}); }
};

TEST_F(TreatCodeTest, AGrantIsAddedAndToldWithTheFishIcon) {
  // Only the first two lines count: the "1" and the amount. Whatever follows is ignored.
  net().On(game::config::kImportCollectiblesUrl, Answer::Body("1\n250\nignored"));
  Redeem("AbCD1234efGH");
  EXPECT_EQ(Text("EnterCodeResultHeader"), "Success");
  EXPECT_EQ(Text("EnterCodeResultBody"), "Congratulations, you have received 250 <sprite=0>!");
  EXPECT_TRUE(Shown("EnterCodeResultSuccess"));
  EXPECT_FALSE(Shown("EnterCodeResultOk"));
  EXPECT_EQ(Data().GetTotalCollectibles(), 350);
  EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 350");
  EXPECT_FALSE(ctx().store->hasUnsavedChanges()) << "a grant the server will not repeat is on disk";
  Screenshot("treat-code-success");

  // Sent as typed, after "?&", with an empty username when there is none.
  const std::vector<std::string> sent = Sent(game::config::kImportCollectiblesUrl);
  ASSERT_EQ(sent.size(), 1u);
  // The username parameter is sent even when it is empty. With no name, the hashed text is just
  // the code followed directly by the secret.
  EXPECT_EQ(sent[0], std::string(game::config::kImportCollectiblesUrl) + "&username=&code=AbCD1234efGH&hash=" +
                         protocol::Sha256Hex("AbCD1234efGH" + std::string(game::config::kSecretImportCollectibles)));
  ASSERT_TRUE(Click("EnterCodeResultSuccess"));
  EXPECT_FALSE(Shown("EnterCodePanel"));
}

TEST_F(TreatCodeTest, EveryOtherAnswerAddsNothing) {
  struct Case {
    const char* name;
    Answer answer;
    std::string header;
    std::string body;
  };
  // The redirect's body would be a valid grant, so only its status can cause the refusal. Here
  // "Connection failed" is the first line, while the import gets it after a "1". As there, 1e999
  // fails to read as a double, and 1e300 reads but is too large.
  const std::vector<Case> cases = {
      {"403", Answer::Status("HTTP/1.1 403 Forbidden"), "Connection Failure",
       UnusualActivity()},
      {"transport error", Answer::TransportError("Couldn't connect to server"), "Unknown Error", DownloadError()},
      {"-2 without a transport error", Answer::Body("-2"), "Unknown Error", DownloadError()},
      {"-3", Answer::Body("-3"), "Database Error",
       ProcessingError()},
      {"-1", Answer::Body("-1"), "Invalid Entry", "Please check the code you entered and try again."},
      {"storage down", Answer::Body("Connection failed"), "Connection Failure",
       DatabaseDown()},
      {"line 0 not 1", Answer::Body("2\n250"), "Unknown Error", DownloadError()},
      {"no amount line", Answer::Body("1"), "Unknown Error", DownloadError()},
      {"an amount that is no number", Answer::Body("1\nlots"), "Unknown Error", DownloadError()},
      {"a negative amount", Answer::Body("1\n-50"), "Unknown Error", DownloadError()},
      {"an amount beyond any double", Answer::Body("1\n1e999"), "Unknown Error", DownloadError()},
      {"an amount past the server's bound", Answer::Body("1\n1e300"), "Unknown Error", DownloadError()},
      {"a redirect's body", Answer::Status("HTTP/1.1 301 Moved Permanently", "1\n250"), "Unknown Error",
       DownloadError()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().On(game::config::kImportCollectiblesUrl, c.answer);
    Redeem("AbCD1234efGH");
    EXPECT_EQ(Text("EnterCodeResultHeader"), c.header);
    EXPECT_EQ(Text("EnterCodeResultBody"), c.body);
    EXPECT_TRUE(Shown("EnterCodeResultOk"));
    // The total carries over from case to case, so a grant that slipped through would also fail
    // the cases after it.
    EXPECT_EQ(Data().GetTotalCollectibles(), 100);
    Close();
  }
}

TEST_F(TreatCodeTest, GrantsThatWouldOverflowTheTreatsAreRefused) {
  // Each grant within the bound, but together past it: the second adds
  // nothing, so the treats never grow to a number that does not read back.
  net().On(game::config::kImportCollectiblesUrl, Answer::Body("1\n900000000000000"));
  Redeem("AbCD1234efGH");
  ASSERT_EQ(Text("EnterCodeResultHeader"), "Success");
  Close();
  const double after = Data().GetTotalCollectibles();
  // Both numbers are well below 2^53, about 9.007e15, so the doubles hold them exactly and can be
  // compared with ==.
  ASSERT_EQ(after, 900000000000100);
  // The same code and the same answer as before, so the only difference is the total: a second
  // grant would bring it to 1800000000000100.
  Redeem("AbCD1234efGH");
  EXPECT_EQ(Text("EnterCodeResultHeader"), "Unknown Error");
  EXPECT_EQ(Data().GetTotalCollectibles(), after);
}

TEST_F(TreatCodeTest, AnAmountWithAStrayBlankStillReads) {
  Data().SetUserName("CatFan99");
  // The amount has a blank before it and a carriage return after it, and it has a fraction. 100 +
  // 12.5 is exact in binary, so 112.5 can be compared directly.
  net().On(game::config::kImportCollectiblesUrl, Answer::Body("1\n 12.5\r\n"));
  Redeem("ABCD1234EFGH");
  EXPECT_EQ(Text("EnterCodeResultBody"), "Congratulations, you have received 12.5 <sprite=0>!");
  EXPECT_EQ(Data().GetTotalCollectibles(), 112.5);
  // The position found must equal the length of the address, which shows that the parameters
  // follow it directly. The closing "&" in the search text shows that the code ends there.
  EXPECT_EQ(Sent(game::config::kImportCollectiblesUrl).back().find("&username=CatFan99&code=ABCD1234EFGH&"),
            std::string(game::config::kImportCollectiblesUrl).size());
}

TEST_F(TreatCodeTest, AMalformedCodeIsRefusedBeforeAnyPing) {
  const std::size_t pings = net().pings().size();
  // After the empty code come 11 and 13 characters, then two codes of the right length, 12, that
  // contain a blank or a hyphen.
  for (const char* code : {"", "ABCD1234EFG", "ABCD1234EFGHI", "ABCD 1234EFG", "ABCD-1234EFG"}) {
    SCOPED_TRACE(code);
    Redeem(code);
    EXPECT_EQ(Text("EnterCodeResultHeader"), "Invalid Entry");
    EXPECT_EQ(Text("EnterCodeResultBody"), "Please check the code you entered and try again.");
    Close();
  }
  // No ping at all, not even the reachability probe: the code is checked on the device before any
  // network step.
  EXPECT_EQ(net().pings().size(), pings);
  EXPECT_TRUE(Sent(game::config::kImportCollectiblesUrl).empty());
}

}  // namespace

namespace {

// Has no SetUp of its own, so the test has to open the menu itself.
class ProgressPanelsTest : public progresstest::ProgressFixture {};

// The way a player finds each panel, by taps on the screen.
TEST_F(ProgressPanelsTest, EachPanelOpensByTapsAndClosesToTheTitleScreen) {
  OpenMenu();
  Data().SetUserName("CatFan99");
  Screenshot("menu-home");
  // What a tap returns isn't checked here, so the lines after it have to show that it landed on
  // its target.
  Tap("SettingsButton");
  ASSERT_TRUE(Shown("BackupButton"));
  Screenshot("settings-with-backup");
  Tap("BackupButton");
  ASSERT_TRUE(Shown("BackupPanel"));
  // The panels replace one another and don't stack, so each step also checks that the previous one
  // has gone.
  EXPECT_FALSE(Shown("SettingsPanel"));
  Screenshot("backup-panel");
  Tap("OpenImportButton");
  ASSERT_TRUE(Shown("ImportPanel"));
  EXPECT_FALSE(Shown("BackupPanel"));
  Tap("ImportUsernameField");
  // Focus shows that the tap reached the input field itself and not something lying over it.
  EXPECT_TRUE(FindComponent<game::DataImport>()->usernameInputField->focused());
  Screenshot("import-panel");
  Tap("ImportClose");
  EXPECT_FALSE(Shown("ImportPanel"));

  Tap("EnterCodeButton");
  ASSERT_TRUE(Shown("EnterCodePanel"));
  Screenshot("code-entry-panel");
  Tap("EnterCodeClose");
  EXPECT_FALSE(Shown("EnterCodePanel"));
  EXPECT_TRUE(Shown("MainMenu"));
}

}  // namespace
