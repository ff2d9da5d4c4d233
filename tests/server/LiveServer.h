// The fixture of the end-to-end server tests: a real lunadrift-server in a
// temporary folder, and the game's requests to it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/TextForms.h"
#include "tests/support/BackendServices.h"
#include "tests/support/ServerClient.h"
#include "tests/support/ServerProcess.h"

namespace servertest {

using protocol::Endpoint;
using testsupport::Backend;
using testsupport::BackendServices;
using testsupport::HttpAnswer;
using testsupport::ServerClient;
using testsupport::ServerProcess;

// In milliseconds, the unit AdvanceClock() takes: 86,400,000.
inline constexpr std::int64_t kDay = 24LL * 3600 * 1000;

// The values of one backup, kept as text so that a test can send a malformed one, such as "yes"
// for about. The defaults form a backup the server accepts, with the unlocks off.
struct Record {
  std::string version = "1.0";
  std::string terms = "3";
  std::string highScore = "1500";
  std::string treats = "250";
  std::string about = "1";
  std::array<bool, 20> unlocks{};
};

// The body, or the transport error in angle brackets: "<HTTP/1.1 403 Forbidden>".
inline std::string Shown(const HttpAnswer& a) { return a.error.empty() ? a.body : "<" + a.error + ">"; }

class Game {
 public:
  // Signs with the keys it learns, at the test server's clock.
  explicit Game(ServerProcess& server) : client_(server.baseUrl()) {
    client_.SetClock([&server] { return server.clock(); });
  }

  // The answer as the game reads it: a new name's "1" and an import's 26
  // lines, without the account key that follows them (the client keeps it).
  std::string Call(Endpoint e, const std::vector<std::string>& values) {
    std::string shown = Shown(client_.Call(e, values));
    if (e == Endpoint::kUsersList || e == Endpoint::kImportBackup) {
      const std::size_t lines = e == Endpoint::kUsersList ? 1 : protocol::kImportReplyLines;
      std::size_t at = std::string::npos;
      for (std::size_t n = 0, from = 0; n < lines; ++n, from = at + 1) {
        at = shown.find('\n', from);
        if (at == std::string::npos) break;
      }
      if (at != std::string::npos) shown.resize(at);
    }
    return shown;
  }
  std::string UserName(const std::string& name, const std::string& old = "") {
    return Call(Endpoint::kUsersList, {name, old});
  }
  std::string Upload(const std::string& name, double score) {
    return Call(Endpoint::kUpdateScore, {name, protocol::FormatDouble(score)});
  }
  std::string Ranks(double newScore, double highScore, const std::string& name) {
    return Call(Endpoint::kGetLeaderboardRanks,
                {protocol::FormatDouble(newScore), protocol::FormatDouble(highScore), name});
  }
  std::string Page(long long rankStart) {
    return Call(Endpoint::kGetLeaderboardScoresByPage, {protocol::FormatInt(rankStart)});
  }
  std::string RankOne(double score, const std::string& name) {
    return Call(Endpoint::kGetLeaderboardRankOneScore, {protocol::FormatDouble(score), name});
  }
  static std::vector<std::string> BackupValues(const std::string& name, const Record& r, bool automatic) {
    std::vector<std::string> v = {name, r.version, r.terms, r.highScore, r.treats, r.about};
    if (automatic) v.emplace_back(protocol::kOperatingSysValue);
    for (bool u : r.unlocks) v.push_back(protocol::FlagText(u));
    return v;
  }
  std::string Export(const std::string& name, const Record& r = {}) {
    return Call(Endpoint::kManualBackups, BackupValues(name, r, false));
  }
  std::string AutoBackup(const std::string& name, const Record& r = {}) {
    return Call(Endpoint::kAutomaticBackups, BackupValues(name, r, true));
  }
  std::string Import(const std::string& name, const std::string& old, const std::string& code) {
    return Call(Endpoint::kImportBackup, {name, old, code});
  }
  std::string Treat(const std::string& name, const std::string& code) {
    return Call(Endpoint::kImportCollectibles, {name, code});
  }
  std::string Version() { return Call(Endpoint::kGetVersion, {}); }

  // For tests that change a signed query by hand or ask for a path of their own.
  ServerClient& client() { return client_; }

 private:
  ServerClient client_;
};

class LiveServer : public ::testing::Test {
 protected:
  explicit LiveServer(std::map<std::string, std::string> settings = {}) : server(std::move(settings)) {}
  // The order matters: Game takes the server's address when it is made, so the server has to be
  // started first. If the start fails, the ASSERT ends SetUp() and GoogleTest skips the test body.
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.log();
    game = std::make_unique<Game>(server);
  }

  // Admin changes reach a running server at its next poll: wait (bounded)
  // until `done` holds.
  static bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
  }

  ServerProcess server;
  std::unique_ptr<Game> game;
};

// The services of the back end a BackendServer runs on, made before the
// server's config is written.
struct BackendHolder {
  explicit BackendHolder(Backend backend) : services(backend) {}
  BackendServices services;
};

// LiveServer on each back end: TEST_P tests instantiated with
// ::testing::Values(Backend::kSqlite, Backend::kPostgres).
class BackendServer : public ::testing::WithParamInterface<Backend>, protected BackendHolder, public LiveServer {
 protected:
  explicit BackendServer(std::map<std::string, std::string> settings = {})
      : BackendHolder(GetParam()), LiveServer(services.Settings(std::move(settings))) {}
  // The services are checked first, so a back end that did not come up is reported with its own
  // log and the server is not started.
  void SetUp() override {
    ASSERT_TRUE(services.ok()) << services.log();
    LiveServer::SetUp();
  }
};

}  // namespace servertest
