// The game against the real lunadrift-server: the fixture starts the server
// on a free loopback port with its own database, the app talks to it with the
// real HTTP client and real pings, and a loaded scene's player data is
// pointed at it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/net/RealNetwork.h"
#include "game/Config.h"
#include "game/online/CheckInternetConnection.h"
#include "game/scenes/Scenes.h"
#include "tests/game/online/OnlineFixture.h"
#include "tests/support/ServerProcess.h"

namespace onlinetest {

class LiveServerFixture : public OnlineFixture {
 protected:
  // `settings`: server config keys beside the fixture's own.
  explicit LiveServerFixture(std::map<std::string, std::string> settings = {}) : server(WithVersion(std::move(settings))) {
    // From here on the app talks to the real network; the scripted one
    // (net()) is gone and must not be used.
    app().SetNetwork(std::make_unique<engine::net::RealNetwork>());
    ctx().SetClock(&deviceClock);
  }
  ~LiveServerFixture() override { ctx().SetClock(nullptr); }
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.log(); }

  // The device's clock: today's local date, and the server's time for the
  // account signatures (the test server's clock file stands at its own date).
  class DeviceClock final : public engine::Clock {
   public:
    explicit DeviceClock(const testsupport::ServerProcess& server) : server_(server) {}
    engine::DateTime Now() const override { return dates_ ? dates_->Now() : local_.Now(); }
    std::int64_t UnixMs() const override { return server_.clock(); }
    // The local dates from `dates` (a test's fixed clock); null: today's.
    void UseDates(const engine::Clock* dates) { dates_ = dates; }

   private:
    const testsupport::ServerProcess& server_;
    engine::SystemClock local_;
    const engine::Clock* dates_ = nullptr;
  };

  // Loads a scene and points its player data at the test's server; the
  // pings keep the build's loopback addresses. The ping limit runs on game
  // time, which these frames move faster than the wall clock: it is raised
  // so a loaded machine cannot make a ping look lost.
  void LoadAtServer(const char* sceneName) {
    Load(sceneName);
    game::DataController& data = Data();
    const std::string base = game::config::kServerUrl;
    for (std::string* url : {&data.updateScoreURL, &data.getLeaderboardRanksURL, &data.highScoreURL,
                             &data.leaderboardURL, &data.usersURL, &data.manualBackupURL, &data.importURL,
                             &data.importCollectiblesURL, &data.automaticBackupURL, &data.versionURL,
                             &data.submitRunURL}) {
      ASSERT_EQ(url->rfind(base, 0), 0u) << *url;
      url->replace(0, base.size(), server.baseUrl());
    }
    FindComponent<game::CheckInternetConnection>()->waitTime = 600.0f;
  }

  // Frames until `done` holds, letting the real exchanges move between
  // frames; bounded by a generous wall-clock limit.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  bool UntilText(const std::string& object, const std::string& text) {
    const bool reached = Until([&] { return Text(object) == text; });
    EXPECT_EQ(Text(object), text) << object;
    return reached;
  }

  // Types a name into the open username panel and submits it; returns the
  // results window's header once it has one of its buttons.
  std::string SubmitName(const std::string& name) {
    Type("UserNameInput", name);
    EXPECT_TRUE(Click("UsernameSubmitButton"));
    Until([&] {
      return Shown("UsernameOkayButton") || Shown("UsernameSuccessOkayButton") ||
             Shown("UsernameChangeSuccessOkayButton");
    });
    return Text("UsernameResultsHeader");
  }

  void PlayRun(double score) {
    LoadAtServer(game::scenes::kMainScene);
    Step(5);
    game::GameController& gc = *game::GameController::instance.get();
    gc.score = score;
    gc.GameEnd();
  }

  // The server's current version is this game's own.
  static std::map<std::string, std::string> WithVersion(std::map<std::string, std::string> settings) {
    settings.emplace("default_version", game::config::kAppVersion);
    return settings;
  }
  testsupport::ServerProcess server;
  DeviceClock deviceClock{server};
};

}  // namespace onlinetest
