// The two-device journey against the real lunadrift-server, started on
// loopback by the fixture, with the game's real HTTP client, pinning and
// pings: device A creates a username, earns and buys, is backed up
// automatically, exports and reads the code; device B imports it and has A's
// progress with nothing worn; the code does not work twice; an admin-made
// treat code adds exactly its amount once; exports are a day apart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/Clock.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "game/Game.h"
#include "game/data/DataController.h"
#include "game/data/RecordDump.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/DataImport.h"
#include "game/online/DataImport_CollectiblesCode.h"
#include "game/online/DownloadCodeCard.h"
#include "game/online/ServerRequest.h"
#include "protocol/Endpoints.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/ServerClient.h"
#include "tests/support/ServerProcess.h"

namespace {

using testsupport::ServerProcess;

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// One device: the game headless on its own data folder, with the real
// network, pointed at the test's server.
class Device {
 public:
  Device(const std::filesystem::path& dataDir, const ServerProcess& server, engine::Clock& clock)
      : server_(server) {
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = dataDir.string();
    options.seed = 1;
    app_ = std::make_unique<engine::App>(options);
    if (!app_->Init()) ADD_FAILURE() << app_->error();
    app_->context().SetClock(&clock);
    game::PrepareApp(*app_);
    game::RegisterScenes(app_->scenes());
  }
  ~Device() {
    app_->context().SetClock(nullptr);
    app_.reset();
  }

  // Opens the main menu as a player starts the game, agreeing to the terms
  // on the first visit, and waits for the visit's online work to settle.
  void OpenMenu() {
    ASSERT_TRUE(app_->scenes().LoadSceneNow("MainMenu"));
    PointAtServer();
    Frame();
    if (Shown("TermsPanel")) {
      ASSERT_TRUE(Click("AgreeButton"));
    }
    Frame();
  }

  game::DataController& Data() { return *app_->scenes().current()->FindComponent<game::DataController>(); }
  template <class T>
  T& Component() {
    return *app_->scenes().current()->FindComponent<T>();
  }
  bool Shown(const std::string& name) {
    engine::SceneObject* o = app_->scenes().FindObject(name);
    return o && o->activeInHierarchy();
  }
  std::string Text(const std::string& name) {
    engine::SceneObject* o = app_->scenes().FindObject(name);
    engine::Label* l = o ? o->GetInChildren<engine::Label>() : nullptr;
    return l ? l->text : "<no label " + name + ">";
  }
  bool Click(const std::string& name) {
    engine::SceneObject* o = app_->scenes().FindObject(name);
    engine::Button* b = o ? o->Get<engine::Button>() : nullptr;
    return b && b->Click();
  }
  void Frame() { app_->Frame(engine::App::kHeadlessFrameTime); }
  // Frames until the label shows an outcome: the server answers in real
  // time, so frames are spaced out a little and the wait is capped.
  bool WaitForOutcome(const std::string& header, const std::string& running) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Text(header) == running) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  engine::App& app() { return *app_; }

  // The export, as the player reaches it; returns the header it ends with.
  std::string Export() {
    if (!Click("SettingsButton") || !Click("BackupButton") || !Click("ExportButton")) return "<not clickable>";
    if (!WaitForOutcome("ExportResultHeader", "Running...")) return "<no outcome>";
    return Text("ExportResultHeader");
  }
  void CloseExport() {
    Click(Shown("ExportResultDone") ? "ExportResultDone" : "ExportResultOk");
    Click("BackupClose");
  }
  std::string Import(const std::string& user, const std::string& code) {
    if (!Click("SettingsButton") || !Click("BackupButton") || !Click("OpenImportButton")) return "<not clickable>";
    Component<game::DataImport>().usernameInputField->SetText(user);
    Component<game::DataImport>().codeInputField->SetText(code);
    if (!Click("ImportButton") || !Click("ImportConfirmContinue")) return "<not clickable>";
    if (!WaitForOutcome("ImportResultHeader", "Running...")) return "<no outcome>";
    return Text("ImportResultHeader");
  }
  std::string Redeem(const std::string& code) {
    if (!Click("EnterCodeButton")) return "<not clickable>";
    Component<game::DataImport_CollectiblesCode>().codeInputField->SetText(code);
    if (!Click("RedeemButton")) return "<not clickable>";
    if (!WaitForOutcome("EnterCodeResultHeader", "Downloading...")) return "<no outcome>";
    return Text("EnterCodeResultHeader");
  }

 private:
  // The build's URLs name the development port; the test's server has its own.
  void PointAtServer() {
    game::DataController& d = Data();
    for (const protocol::EndpointInfo& e : protocol::AllEndpoints()) {
      const_cast<std::string&>(game::EndpointUrl(d, e.endpoint)) = server_.baseUrl() + std::string(e.path) + "?";
    }
    // Real pings answer in real time, not in game time.
    Component<game::CheckInternetConnection>().waitTime = 1e6f;
  }

  const ServerProcess& server_;
  std::unique_ptr<engine::App> app_;
};

class ProgressJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.log(); }
  ServerProcess server;
  testsupport::TempDir deviceA;
  testsupport::TempDir deviceB;
  engine::FixedClock clock{engine::DateTime(2026, 1, 1, 10, 0, 0)};
};

TEST_F(ProgressJourneyTest, ABackupMovesToAnotherDeviceAndTreatCodesGrantOnce) {
  const std::string name = "JourneyCat7";
  testsupport::ServerClient admin(server.baseUrl());
  ASSERT_EQ(admin.Call(protocol::Endpoint::kUsersList, {name, ""}).body, "1");

  std::string code;
  nlohmann::ordered_json recordA;
  {
    SCOPED_TRACE("device A: plays, buys two items, is backed up, exports");
    Device a(deviceA.path(), server, clock);
    a.OpenMenu();
    a.Data().SetUserName(name);  // as the username panel stores an accepted name
    ASSERT_TRUE(a.Data().SubmitNewScore(1800));
    a.Data().AddTotalCollectibles(2600);
    a.Data().SetAboutReward(true);
    ASSERT_TRUE(a.Click("ShopButton"));
    ASSERT_TRUE(a.Click("Item_topHat_red"));
    ASSERT_TRUE(a.Click("SaveButton"));
    ASSERT_TRUE(a.Click("NeckwearTabButton"));
    ASSERT_TRUE(a.Click("Item_bowtie_red"));
    ASSERT_TRUE(a.Click("SaveButton"));
    ASSERT_TRUE(a.Click("CloseShopButton"));
    ASSERT_EQ(a.Data().GetTotalCollectibles(), 1100);
    ASSERT_EQ(a.Data().GetHat(), "topHat_red");

    // The next visit backs up on its own: the server keeps it and says "1".
    a.OpenMenu();
    for (int i = 0; i < 20000 && a.Data().GetAutomaticBackupPerformed() == engine::DateTime::Min(); ++i) {
      a.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(a.Data().GetAutomaticBackupPerformed(), clock.Now());

    ASSERT_EQ(a.Export(), "Success") << a.Text("ExportResultBody");
    code = a.Component<game::DownloadCodeCard>().code();
    ASSERT_EQ(code.size(), 12u);
    EXPECT_EQ(a.Text("ExportResultBody"), "Your data has been uploaded.\n\nDownload code\n(case sensitive):\n" + code);
    ASSERT_TRUE(a.Click("DownloadCodeCopy"));
    EXPECT_EQ(a.app().platform().clipboardText(), code);
    a.CloseExport();
    recordA = game::RecordDump::ToJson(a.Data().playerSettings);
  }

  {
    SCOPED_TRACE("device B: imports with the username and the code");
    Device b(deviceB.path(), server, clock);
    b.OpenMenu();
    ASSERT_TRUE(b.Data().SetTotalCollectibles("40"));
    b.Data().LockUnlockCollectible("witchhat", true);  // B's own item, not in the backup
    ASSERT_EQ(b.Import(name, code), "Success") << b.Text("ImportResultBody");
    ASSERT_TRUE(b.Click("ImportResultSuccess"));

    // What a restarted game on B reads.
    b.OpenMenu();
    const game::DataController& d = b.Data();
    EXPECT_EQ(d.GetUserName(), name);
    EXPECT_EQ(d.GetHighScore(), 1800);
    EXPECT_EQ(d.GetTotalCollectibles(), 1100);
    EXPECT_TRUE(d.GetAboutReward());
    EXPECT_EQ(d.GetTermsAgree(), recordA["termsAgree"].get<int>());
    EXPECT_TRUE(d.GetTopHatRedUnlocked());
    EXPECT_TRUE(d.GetBowtieRedUnlocked());
    EXPECT_FALSE(d.GetWitchHatUnlocked());
    EXPECT_EQ(d.GetHat(), "") << "nothing worn after an import";
    EXPECT_EQ(d.GetNeckwear(), "");
    EXPECT_EQ(b.Text("CollectiblesPill"), "<sprite=0> 1100");
    const nlohmann::ordered_json recordB = game::RecordDump::ToJson(d.playerSettings);
    for (const auto& [key, value] : recordA.items()) {
      if (key.ends_with("Unlocked") || key == "highScore" || key == "totalCollectibles" || key == "aboutReward" ||
          key == "userName" || key == "termsAgree") {
        EXPECT_EQ(recordB[key], value) << key;
      }
    }

    // The code was used.
    ASSERT_EQ(b.Import(name, code), "Invalid Entry");
    EXPECT_EQ(b.Data().GetTotalCollectibles(), 1100);
  }

  const testsupport::ServerProcess::AdminResult made = server.Admin({"treat-code", "create", "--amount", "500"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string treatCode = made.out.substr(0, made.out.find('\n'));
  {
    SCOPED_TRACE("device A: a treat code, twice; exports a day apart");
    Device a(deviceA.path(), server, clock);
    a.OpenMenu();
    ASSERT_EQ(a.Redeem(treatCode), "Success") << a.Text("EnterCodeResultBody");
    EXPECT_EQ(a.Text("EnterCodeResultBody"), "Congratulations, you have received 500 <sprite=0>!");
    EXPECT_EQ(a.Data().GetTotalCollectibles(), 1600);
    EXPECT_EQ(a.Text("CollectiblesPill"), "<sprite=0> 1600");
    ASSERT_TRUE(a.Click("EnterCodeResultSuccess"));
    ASSERT_EQ(a.Redeem(treatCode), "Invalid Entry");
    EXPECT_EQ(a.Text("EnterCodeResultBody"), "Please check the code you entered and try again.");
    EXPECT_EQ(a.Data().GetTotalCollectibles(), 1600);
    ASSERT_TRUE(a.Click("EnterCodeResultOk"));
    ASSERT_TRUE(a.Click("EnterCodeClose"));

    EXPECT_EQ(a.Export(), "Last Export Too New");
    a.CloseExport();
    server.AdvanceClock(kDayMs + 60'000);
    EXPECT_EQ(a.Export(), "Success");
    EXPECT_NE(a.Component<game::DownloadCodeCard>().code(), code);
  }
}

}  // namespace
