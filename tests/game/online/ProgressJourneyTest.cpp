// The two-device journey against the real lunadrift-server, with the game's
// real HTTP client, pinning and pings. The app is one device or the other by
// the data folder its store reads (each scene load builds the record from
// it). Device A makes a username in the leaderboard's window, plays, buys two
// items, is backed up automatically, exports and reads the code; device B
// imports it and has A's progress with nothing worn; the code does not work
// twice; an admin-made treat code adds exactly its amount once; exports are a
// day apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/store/PreferenceStore.h"
#include "game/data/RecordDump.h"
#include "game/online/DataImport.h"
#include "game/online/DataImport_CollectiblesCode.h"
#include "game/online/DownloadCodeCard.h"
#include "protocol/AccountSig.h"
#include "tests/game/online/LiveServerFixture.h"

namespace onlinetest {
namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

class ProgressJourneyTest : public LiveServerFixture {
 protected:
  ProgressJourneyTest() { deviceClock.UseDates(&clock); }

  // Switches to the device whose save file is in `folder` and opens its menu
  // as a player starts the game, agreeing to the terms on the first visit.
  void OpenMenuOn(const std::filesystem::path& folder) {
    ASSERT_TRUE(ctx().store->Open(folder.string()));
    OpenMenu();
  }
  void OpenMenu() {
    LoadAtServer(game::scenes::kMainMenu);
    Step();
    if (Shown("TermsPanel")) {
      ASSERT_TRUE(Click("AgreeButton"));
    }
    Step();
  }
  // Clicks through `buttons`, then waits for `header` to leave `running`.
  std::string Outcome(std::initializer_list<const char*> buttons, const std::string& header,
                      const std::string& running) {
    for (const char* b : buttons) {
      if (!Click(b)) return std::string("<could not click ") + b + ">";
    }
    Until([&] { return Text(header) != running; });
    return Text(header);
  }
  std::string Export() {
    return Outcome({"SettingsButton", "BackupButton", "ExportButton"}, "ExportResultHeader", "Running...");
  }
  void CloseExport() {
    EXPECT_TRUE(Click(Shown("ExportResultDone") ? "ExportResultDone" : "ExportResultOk"));
    EXPECT_TRUE(Click("BackupClose"));
  }
  std::string Import(const std::string& user, const std::string& code) {
    EXPECT_TRUE(Click("SettingsButton") && Click("BackupButton") && Click("OpenImportButton"));
    Type("ImportUsernameField", user);
    Type("ImportCodeField", code);
    return Outcome({"ImportButton", "ImportConfirmContinue"}, "ImportResultHeader", "Running...");
  }
  std::string Redeem(const std::string& code) {
    EXPECT_TRUE(Click("EnterCodeButton"));
    Type("EnterCodeInputField", code);
    return Outcome({"RedeemButton"}, "EnterCodeResultHeader", "Downloading...");
  }

  testsupport::TempDir deviceB;
  engine::FixedClock clock{engine::DateTime(2026, 1, 1, 10, 0, 0)};
};

TEST_F(ProgressJourneyTest, ABackupMovesToAnotherDeviceAndTreatCodesGrantOnce) {
  const std::string name = "JourneyCat7";
  std::string code;
  std::string accountKey;
  nlohmann::ordered_json recordA;
  {
    SCOPED_TRACE("device A: a username, a run, two items, an automatic backup, the export");
    OpenMenuOn(dataDir());
    ASSERT_TRUE(Click("LeaderboardButton"));
    ASSERT_TRUE(Until([&] { return Shown("LeaderboardNoUserButton"); }));
    ASSERT_TRUE(Click("LeaderboardNoUserButton"));
    ASSERT_EQ(SubmitName(name), "Success");
    accountKey = Data().GetAccountKey();
    ASSERT_TRUE(protocol::IsAccountKey(accountKey)) << "the new name's key, from the server";
    PlayRun(1800);
    Data().AddTotalCollectibles(2600);  // the treats of earlier runs

    // This visit backs the record up on its own: the server keeps it, says "1".
    OpenMenu();
    ASSERT_TRUE(Until([&] { return Data().GetAutomaticBackupPerformed() == clock.Now(); }));
    Data().SetAboutReward(true);
    for (const char* b : {"ShopButton", "Item_topHat_red", "SaveButton", "NeckwearTabButton", "Item_bowtie_red",
                          "SaveButton", "CloseShopButton"}) {
      ASSERT_TRUE(Click(b)) << b;
    }
    ASSERT_EQ(Data().GetTotalCollectibles(), 1100);
    ASSERT_EQ(Data().GetHat(), "topHat_red");

    ASSERT_EQ(Export(), "Success") << Text("ExportResultBody");
    code = FindComponent<game::DownloadCodeCard>()->code();
    ASSERT_EQ(code.size(), 12u);
    EXPECT_EQ(Text("ExportResultBody"), "Your data has been uploaded.");
    ASSERT_TRUE(Click("DownloadCodeCopy"));
    EXPECT_EQ(app().platform().clipboardText(), code);
    CloseExport();
    recordA = game::RecordDump::ToJson(Data().playerSettings);
  }
  {
    SCOPED_TRACE("device B: the import with the username and the code");
    OpenMenuOn(deviceB.path());
    ASSERT_EQ(Data().GetUserName(), "");
    ASSERT_TRUE(Data().SetTotalCollectibles("40"));
    Data().LockUnlockCollectible("witchhat", true);  // B's own item, not in the backup
    ASSERT_EQ(Import(name, code), "Success") << Text("ImportResultBody");
    ASSERT_TRUE(Click("ImportResultSuccess"));

    // What B reads at its next start.
    OpenMenu();
    const game::DataController& d = Data();
    const nlohmann::ordered_json recordB = game::RecordDump::ToJson(d.playerSettings);
    EXPECT_EQ(d.GetAccountKey(), accountKey) << "the key moved with the import";
    for (const char* key : {"userName", "highScore", "totalCollectibles", "aboutReward", "termsAgree", "hasAccountKey"}) {
      EXPECT_EQ(recordB[key], recordA[key]) << key;
    }
    for (const auto& [key, value] : recordA.items()) {
      if (key.ends_with("Unlocked")) {
        EXPECT_EQ(recordB[key], value) << key;
      }
    }
    EXPECT_EQ(d.GetHighScore(), 1800);
    EXPECT_TRUE(d.GetTopHatRedUnlocked());
    EXPECT_TRUE(d.GetBowtieRedUnlocked());
    EXPECT_FALSE(d.GetWitchHatUnlocked());
    EXPECT_EQ(d.GetHat(), "") << "nothing worn after an import";
    EXPECT_EQ(d.GetNeckwear(), "");
    EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 1100");

    ASSERT_EQ(Import(name, code), "Invalid Entry") << "a code works once";
    EXPECT_EQ(Data().GetTotalCollectibles(), 1100);
    ASSERT_TRUE(Click("ImportResultOk"));
    ASSERT_TRUE(Click("ImportClose"));

    // B acts for the account now: its run's upload is signed and ranked.
    PlayRun(2000);
    UntilText("FinalScoreLeaderboard", "Leaderboard rank: 1");
    EXPECT_FALSE(Shown("ConnectionErrorPanel"));
  }

  const testsupport::ServerProcess::AdminResult made = server.Admin({"treat-code", "create", "--amount", "500"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string treatCode = made.out.substr(0, made.out.find('\n'));
  {
    SCOPED_TRACE("device A: a treat code twice, exports a day apart");
    OpenMenuOn(dataDir());
    ASSERT_EQ(Redeem(treatCode), "Success") << Text("EnterCodeResultBody");
    EXPECT_EQ(Text("EnterCodeResultBody"), "Congratulations, you have received 500 <sprite=0>!");
    EXPECT_EQ(Data().GetTotalCollectibles(), 1600);
    EXPECT_EQ(Text("CollectiblesPill"), "<sprite=0> 1600");
    ASSERT_TRUE(Click("EnterCodeResultSuccess"));
    ASSERT_EQ(Redeem(treatCode), "Invalid Entry");
    EXPECT_EQ(Text("EnterCodeResultBody"), "Please check the code you entered and try again.");
    EXPECT_EQ(Data().GetTotalCollectibles(), 1600);
    ASSERT_TRUE(Click("EnterCodeResultOk"));
    ASSERT_TRUE(Click("EnterCodeClose"));

    EXPECT_EQ(Export(), "Last Export Too New");
    CloseExport();
    server.AdvanceClock(kDayMs + 60'000);
    EXPECT_EQ(Export(), "Success");
    EXPECT_NE(FindComponent<game::DownloadCodeCard>()->code(), code);
  }
}

}  // namespace
}  // namespace onlinetest
