// Backups on a scripted network: the automatic backup's silent outcomes and
// its 14-day rule on the replaceable clock, and the export's whole result
// table on the menu's backup panel, with the records both send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/DataBackup_Automatic.h"
#include "game/online/DataBackup_Manual.h"
#include "game/online/DownloadCodeCard.h"
#include "game/online/HighScoreDownloader.h"
#include "protocol/RequestHash.h"
#include "tests/game/online/ProgressFixture.h"

namespace {

using progresstest::kProbe;
using progresstest::kServer;
using progresstest::Mail;
using testsupport::Answer;
using testsupport::PingScript;

// A record with something in every part: the terms (never agreed unless
// given), a high score, treats, the about gift, and two of the twenty items.
void FillRecord(game::DataController& d, int terms = -1) {
  d.SetUserName("CatFan99");
  d.SetTermsAgree(terms);
  // An ASSERT leaves this helper but not the test that called it. These values are the ones
  // RecordQuery writes out again, so a change here needs the same change there.
  ASSERT_TRUE(d.SaveHighScore(std::string_view("1500")));
  ASSERT_TRUE(d.SetTotalCollectibles("250"));
  d.SetAboutReward(true);
  d.LockUnlockCollectible("topHat_purple", true);
  d.LockUnlockCollectible("christmaswreathnecklace", true);
}

// The record's query, written out by hand in the order the server reads it.
std::string RecordQuery(bool automatic, std::string& hashInput, const std::string& terms = "-1") {
  const std::string version = game::config::kAppVersion;
  std::string q = "username=CatFan99&version=" + version + "&termsagree=" + terms +
                  "&highscore=1500&totalcollectibles=250&aboutreward=1";
  // The hash input is the values alone, in query order and with nothing between them: for terms -1
  // this part ends in -1, 1500, 250 and 1 run together as -115002501. The callers add the secret
  // before hashing.
  hashInput = "CatFan99" + version + terms + "15002501";
  // operatingSys belongs between aboutreward and the items in both strings; anywhere else, the
  // expected hash would no longer match.
  if (automatic) {
    q += "&operatingSys=1";
    hashInput += "1";
  }
  const char* fields[] = {"tophatred", "tophatpurple", "partyhatpurpleblue", "partyhatpinkgreen", "capred",
                          "capblue", "witchhat", "pumpkinhead", "santahat", "snowmanhead", "collarorange",
                          "collargreen", "bowtiewhite", "bowtiered", "fishnecklacesilver", "fishnecklacegold",
                          "candycornnecklace", "spiderwebnecklace", "christmaslightsnecklace",
                          "christmaswreathnecklace"};
  for (const char* f : fields) {
    // Building a std::string makes the comparison below go by content; two const char* would
    // compare addresses. The flags come out as 0, 1, seventeen 0s and a last 1.
    const std::string name = f;
    const std::string flag = name == "tophatpurple" || name == "christmaswreathnecklace" ? "1" : "0";
    q += std::string("&") + f + "unlocked=" + flag;
    hashInput += flag;
  }
  return q;
}

// ---- Automatic backup: a scene of the data object alone ----

class AutomaticBackupTest : public testsupport::SceneFixture {
 protected:
  AutomaticBackupTest() {
    // The context is given a pointer to the fixture's own clock, so the destructor takes it back
    // while that member still exists.
    ctx().SetClock(&clock);
    net().OnPing(kProbe, PingScript::Reply(12));
    net().OnPing(kServer, PingScript::Reply(3));
  }
  ~AutomaticBackupTest() override { ctx().SetClock(nullptr); }

  // Loads the scene (the backup starts with its first frame) and lets it end.
  game::DataController& Visit() {
    // Each visit builds the scene anew, while the record carries over: the tests fill it in one
    // visit and look at what the following one sends. They fetch the controller again after a
    // visit instead of keeping the earlier reference.
    Build("Backups", [](engine::Scene& s) {
      auto& o = s.CreateObject("DataController");
      o.Add<game::DataController>();
      o.Add<game::CheckInternetConnection>();
      o.Add<game::HighScoreDownloader>();
      o.Add<game::DataBackup_Automatic>();
    });
    Step(120);  // pings, request and answer all arrive within a few frames
    return *FindComponent<game::DataController>();
  }
  std::size_t Sent() const {
    std::size_t n = 0;
    for (const auto& r : const_cast<AutomaticBackupTest*>(this)->net().requests()) {
      // rfind with position 0 tests for a prefix, so the query after the address does not matter;
      // the bool adds 0 or 1. The count covers the whole test so far, which is why the looped
      // tests compare it before and after.
      n += r.url.rfind(game::config::kAutomaticBackupUrl, 0) == 0;
    }
    return n;
  }
  // A record with a username whose last backup was `ago` before now.
  void LastBackup(double secondsAgo) {
    // This visit runs the backup itself, so a record left due by an earlier case can send a
    // request here. Callers take their count after this method returns.
    game::DataController& d = Visit();
    FillRecord(d, 1);
    const engine::DateTime now = clock.Now();
    // The controller stores the time its clock shows, so the clock is set back, the date stored
    // and the clock restored. With secondsAgo = -86400 it moves a day ahead instead.
    clock.Set(now.AddSeconds(-secondsAgo));
    d.SetAutomaticBackupPerformedNow();
    clock.Set(now);
  }

  engine::FixedClock clock{engine::DateTime(2026, 3, 15, 12, 0, 0)};
};

TEST_F(AutomaticBackupTest, SendsTheRecordWithOperatingSysAfterAboutRewardWhenNeverBackedUp) {
  net().On(game::config::kAutomaticBackupUrl, Answer::Body("1"));
  game::DataController& d = Visit();
  ASSERT_EQ(Sent(), 0u) << "no username yet";
  EXPECT_TRUE(net().pings().empty()) << "no username: not even a ping";
  // With the terms left at -1, the next visit has a username and is stopped by the missing
  // agreement alone.
  FillRecord(d);
  Visit();
  ASSERT_EQ(Sent(), 0u) << "the terms never agreed";
  EXPECT_TRUE(net().pings().empty()) << "the terms never agreed: not even a ping";
  FindComponent<game::DataController>()->SetTermsAgree(1);
  FindComponent<game::DataController>()->SaveIsUpdated(false);  // an outdated game still backs up

  game::DataController& again = Visit();
  ASSERT_EQ(Sent(), 1u) << "the year-1 default is always old enough";
  std::string hashInput;
  const std::string query = RecordQuery(true, hashInput, "1");
  // The secret goes into the hash but not into the address, so the expected URL is the query plus
  // a digest over hashInput and the secret.
  EXPECT_EQ(net().requests().back().url,
            game::config::kAutomaticBackupUrl + query + "&hash=" +
                protocol::Sha256Hex(hashInput + std::string(game::config::kSecretAutomaticBackup)));
  EXPECT_TRUE(net().requests().back().hadCertificateHandler);
  EXPECT_EQ(again.GetAutomaticBackupPerformed(), clock.Now());
}

TEST_F(AutomaticBackupTest, FourteenWholeDaysSinceTheLastBackupAreNeeded) {
  net().On(game::config::kAutomaticBackupUrl, Answer::Body("1"));
  struct Case {
    const char* name;
    double ago;
    bool sent;
  };
  const double day = 86400;
  // The border is 14 * 86400 = 1,209,600 seconds: 13 days 23 hours is 1,206,000 and stays below,
  // 14 days meets it. Future dates give a negative span; -13.5 rounded down is -14, so that case
  // shows that the sign counts and not the size.
  for (const Case& c : {Case{"13 days 23 hours", 13 * day + 23 * 3600, false}, Case{"14 days", 14 * day, true},
                        Case{"a year", 365 * day, true}, Case{"a day in the future", -day, false},
                        Case{"13 days and a half in the future", -13.5 * day, false}}) {
    SCOPED_TRACE(c.name);
    LastBackup(c.ago);
    const std::size_t before = Sent();
    const engine::DateTime stored = FindComponent<game::DataController>()->GetAutomaticBackupPerformed();
    game::DataController& d = Visit();
    EXPECT_EQ(Sent() - before, c.sent ? 1u : 0u);
    EXPECT_EQ(d.GetAutomaticBackupPerformed(), c.sent ? clock.Now() : stored);
  }
}

TEST_F(AutomaticBackupTest, OnlyAPlainOneRecordsTheDateAndNothingIsEverShown) {
  struct Case {
    const char* name;
    Answer answer;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {"1", Answer::Body("1"), true},
      {"-1", Answer::Body("-1"), false},
      {"0", Answer::Body("0"), false},
      {"empty", Answer::Body(""), false},
      {"1 with white space (not trimmed)", Answer::Body("1\n"), false},
      {"storage down", Answer::Body("1 Connection failed"), false},
      {"transport error", Answer::TransportError("Couldn't connect to server"), false},
      {"error status with body 1", Answer::Status("HTTP/1.1 500 Internal Server Error", "1"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearScripts();
    net().OnPing(kProbe, PingScript::Reply(12));
    net().OnPing(kServer, PingScript::Reply(3));
    net().On(game::config::kAutomaticBackupUrl, c.answer);
    LastBackup(20 * 86400.0);
    const engine::DateTime before = FindComponent<game::DataController>()->GetAutomaticBackupPerformed();
    // After the "-1" case the date is still 20 days old, so the visit inside the next LastBackup
    // sends a request of its own. Counting from here leaves that one out.
    const std::size_t sent = Sent();
    game::DataController& d = Visit();
    EXPECT_EQ(Sent(), sent + 1);
    // A request goes out in each case; the answer decides about the date alone. Where it is not
    // recorded, the backup stays due and the next visit tries again.
    EXPECT_EQ(d.GetAutomaticBackupPerformed(), c.recorded ? clock.Now() : before);
  }
}

TEST_F(AutomaticBackupTest, AnUnreachableServerSendsNothing) {
  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Reply(12));
  net().OnPing(kServer, PingScript::Lost());
  // 20 days is past the limit, and username and terms are set, so what holds the backup back is
  // the lost ping. As nothing is sent, the record is still due for the second half, where the
  // server answers and the probe does not.
  LastBackup(20 * 86400.0);
  Visit();
  EXPECT_EQ(Sent(), 0u);
  net().ClearScripts();
  net().OnPing(kProbe, PingScript::Lost());
  net().OnPing(kServer, PingScript::Reply(3));
  Visit();
  EXPECT_EQ(Sent(), 0u);
}

// ---- Export: the menu's backup panel ----

class ExportTest : public progresstest::ProgressFixture {
 protected:
  void SetUp() override {
    OpenMenu();
    // The terms stay at -1 here: unlike the automatic backup, the export goes out without
    // agreement and sends that -1 in its query.
    FillRecord(Data());
  }
  game::DataBackup_Manual& Manual() { return *FindComponent<game::DataBackup_Manual>(); }
  // The export as the player starts it: settings, the backup panel, Export.
  void Export() {
    ASSERT_TRUE(Click("SettingsButton"));
    ASSERT_TRUE(Click("BackupButton"));
    ASSERT_TRUE(Shown("BackupPanel"));
    ASSERT_TRUE(Click("ExportButton"));
    ASSERT_TRUE(Shown("ExportResult"));
    ASSERT_TRUE(WaitForOutcome("ExportResultHeader", "Running..."));
  }
};

TEST_F(ExportTest, EveryAnswerEndsInItsTextsWithOneButton) {
  const std::string upload = Mail(
      "There was an error uploading your data. Please try again. If error persists, please contact ");
  struct Case {
    const char* name;
    Answer answer;
    std::string header;
    std::string body;
    bool success;
  };
  // In this table, whatever fits no specific answer ends as Unknown Error, and the match is exact:
  // "-1" followed by a line feed no longer means too new. Length alone does not make a code
  // either: "-1 " four times is 12 characters and is refused.
  const std::vector<Case> cases = {
      {"-1", Answer::Body("-1"), "Last Export Too New",
       "You must wait at least 24 hours between exports of your data. Please wait and try again.", false},
      {"-1 beside a transport error: the body comes first", Answer::Status("HTTP/1.1 500 Internal Server Error", "-1"),
       "Last Export Too New",
       "You must wait at least 24 hours between exports of your data. Please wait and try again.", false},
      {"-2", Answer::Body("-2"), "Username Banned",
       Mail("Export failed: Username banned for violating our Terms and Conditions. If you believe this is an "
                "error, please contact us at "),
       false},
      {"storage down", Answer::Body("<b>Connection failed</b>"), "Connection Failure",
       Mail("Unable to connect to database. If this issue persists, please contact us at "), false},
      {"403", Answer::Status("HTTP/1.1 403 Forbidden"), "Connection failure",
       Mail("Unable to connect to server due to unusual activity. If this issue persists and you believe it is "
                "an error, please contact us at "),
       false},
      {"another transport error", Answer::TransportError("SSL peer certificate was not OK"), "Unknown Error", upload,
       false},
      // The code itself shows on the tiles only, once.
      {"a 12-character code", Answer::Body("Ab3dE5fG7hJ9"), "Success",
       "Your data has been uploaded.", true},
      // Twelve characters that are no code are not shown as one.
      {"12 characters not of the code form", Answer::Body("-1 -1 -1 -1 "), "Unknown Error", upload, false},
      {"12 NUL bytes", Answer::Body(std::string(12, '\0')), "Unknown Error", upload, false},
      {"12 bytes of invalid UTF-8", Answer::Body(std::string(12, '\xff')), "Unknown Error", upload, false},
      {"11 characters", Answer::Body("Ab3dE5fG7hJ"), "Unknown Error", upload, false},
      {"13 characters", Answer::Body("Ab3dE5fG7hJ9k"), "Unknown Error", upload, false},
      {"-1 with a line feed (not trimmed)", Answer::Body("-1\n"), "Unknown Error", upload, false},
      {"error", Answer::Body("error"), "Unknown Error", upload, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().On(game::config::kManualBackupUrl, c.answer);
    Export();
    EXPECT_EQ(Text("ExportResultHeader"), c.header);
    EXPECT_EQ(Text("ExportResultBody"), c.body);
    EXPECT_EQ(Shown("ExportResultDone"), c.success);
    EXPECT_EQ(Shown("ExportResultOk"), !c.success);
    // Both clicks are needed to get back to the menu, where the next Export starts with the
    // settings button.
    ASSERT_TRUE(Click(c.success ? "ExportResultDone" : "ExportResultOk"));
    ASSERT_TRUE(Click("BackupClose"));
  }
}

TEST_F(ExportTest, SendsTheRecordWithoutOperatingSysAndShowsTheCodeToCopy) {
  // Three frames of delay hold the answer back long enough for the Running... texts to be checked.
  // The Export helper is not used, because it waits for the outcome.
  net().On(game::config::kManualBackupUrl, Answer::Body("Ab3dE5fG7hJ9", testsupport::Delay::Frames(3)));
  ASSERT_TRUE(Click("SettingsButton"));
  ASSERT_TRUE(Click("BackupButton"));
  EXPECT_EQ(Text("BackupUserName"), "Your username: <b>CatFan99</b>");
  ASSERT_TRUE(Click("ExportButton"));
  EXPECT_EQ(Text("ExportResultHeader"), "Running...");
  EXPECT_EQ(Text("ExportResultBody"), "Please wait");
  EXPECT_FALSE(Shown("ExportResultOk"));
  EXPECT_FALSE(Shown("ExportResultDone"));
  ASSERT_TRUE(WaitForOutcome("ExportResultHeader", "Running..."));

  const std::vector<std::string> sent = Sent(game::config::kManualBackupUrl);
  ASSERT_EQ(sent.size(), 1u);
  std::string hashInput;
  const std::string query = RecordQuery(false, hashInput);
  EXPECT_EQ(sent[0], game::config::kManualBackupUrl + query + "&hash=" +
                         protocol::Sha256Hex(hashInput + std::string(game::config::kSecretManualBackup)));

  // The code, large, tile by tile, with the username the import asks for,
  // and on the clipboard with Copy.
  ASSERT_TRUE(Shown("DownloadCode"));
  EXPECT_EQ(Text("DownloadCodeUserName"), "Username: <b>CatFan99</b>\nDownload code (case sensitive):");
  EXPECT_EQ(Text("ExportResultBody").find("Ab3dE5fG7hJ9"), std::string::npos);
  auto& card = *FindComponent<game::DownloadCodeCard>();
  EXPECT_EQ(card.code(), "Ab3dE5fG7hJ9");
  EXPECT_EQ(Text("CodeChar0"), "A");
  EXPECT_EQ(Text("CodeChar11"), "9");
  ASSERT_TRUE(Click("DownloadCodeCopy"));
  EXPECT_EQ(app().platform().clipboardText(), "Ab3dE5fG7hJ9");
  EXPECT_EQ(Text("DownloadCodeCopied"), "Copied to the clipboard.");
  Screenshot("export-success");

  // Closing the window leaves no copy of the code in the game.
  ASSERT_TRUE(Click("ExportResultDone"));
  EXPECT_EQ(card.code(), "");
  EXPECT_EQ(Text("CodeChar0"), "");
  // A failed export that follows shows no code.
  net().On(game::config::kManualBackupUrl, Answer::Body("-1"));
  // Done closed the result window but not the backup panel, so Export can be clicked again
  // straight away.
  ASSERT_TRUE(Click("ExportButton"));
  EXPECT_FALSE(Shown("DownloadCode"));
}

TEST_F(ExportTest, NoUsernameAndAnOldVersionStopBeforeAnyPing) {
  struct Case {
    const char* name;
    std::function<void(game::DataController&)> set;
    const char* header;
    const char* body;
  };
  const std::vector<Case> cases = {
      {"no username", [](game::DataController& d) { d.SetUserName(""); }, "No Username Set",
       "You need to have a username set to perform a backup. This can be done from the leaderboards menu."},
      {"outdated game", [](game::DataController& d) { d.SaveIsUpdated(false); }, "Old Game Version",
       "This feature works best with an updated game. Please update your game before performing a backup."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(Data());
    const std::size_t pings = net().pings().size();
    // Called directly instead of through the buttons. The texts are checked before the test steps
    // another frame, so the refusal has to happen inside this call.
    Manual().RunManualDataBackup();
    EXPECT_EQ(Text("ExportResultHeader"), c.header) << "decided at once";
    EXPECT_EQ(Text("ExportResultBody"), c.body);
    EXPECT_TRUE(Manual().okayButton->activeSelf());
    // Thirty frames give a late ping or request the chance to show itself.
    Step(30);
    EXPECT_EQ(net().pings().size(), pings);
    EXPECT_TRUE(Sent(game::config::kManualBackupUrl).empty());
    FillRecord(Data());
    // FillRecord puts the username back but does not touch the version flag, so that is reset
    // separately. Each case must start with its own obstacle and no other.
    Data().SaveIsUpdated(true);
  }
}

TEST_F(ExportTest, AnUnreachableServerOrInternetIsToldApart) {
  // The first flag is for the internet and the second for the server. With the internet there and
  // the server gone, the server is blamed; in the second half the server would answer, but the
  // missing internet is reported.
  Reach(true, false);
  Manual().RunManualDataBackup();
  ASSERT_TRUE(WaitForOutcome("ExportResultHeader", "Running..."));
  EXPECT_EQ(Text("ExportResultHeader"), "Server Error");
  EXPECT_EQ(Text("ExportResultBody"),
            Mail("Can't connect to Velmora Games' server. If problem persists, please contact us at "));

  Reach(false, true);
  // The header still reads Server Error from the first half. The wait works because starting an
  // export puts Running... there first; without that it would end at once on the old text.
  Manual().RunManualDataBackup();
  ASSERT_TRUE(WaitForOutcome("ExportResultHeader", "Running..."));
  EXPECT_EQ(Text("ExportResultHeader"), "No Internet Connection");
  EXPECT_EQ(Text("ExportResultBody"), "Please check your internet connection settings and try again.");
  EXPECT_TRUE(Sent(game::config::kManualBackupUrl).empty());
}

}  // namespace
