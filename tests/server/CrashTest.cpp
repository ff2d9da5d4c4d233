// SIGKILL in the middle of a stream of uploads: after a restart, every score
// that was answered is on the leaderboard (synchronous=FULL, one commit per
// answer).
#include <atomic>
#include <mutex>
#include <thread>

#include "tests/server/LiveServer.h"

namespace servertest {
namespace {

using CrashTest = LiveServer;

TEST_F(CrashTest, EveryAnsweredUploadSurvivesSigkill) {
  constexpr int kClients = 4;
  constexpr int kPerClient = 10;  // ten scores each: all of them are kept
  for (int c = 0; c < kClients; ++c) ASSERT_EQ(game->UserName("crashcat" + std::to_string(c)), "1");

  std::mutex mutex;
  std::vector<std::pair<std::string, int>> answered;
  std::atomic<int> acknowledged{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      Game mine(server);
      const std::string name = "crashcat" + std::to_string(c);
      for (int i = 1; i <= kPerClient; ++i) {
        const int score = c * 1000 + i;
        const std::string answer = mine.Upload(name, score);
        if (answer != "1") return;  // the server is gone
        std::lock_guard lock(mutex);
        answered.emplace_back(name, score);
        ++acknowledged;
      }
    });
  }
  // Kill once a good part is acknowledged while the rest is still in flight.
  ASSERT_TRUE(Eventually([&] { return acknowledged.load() >= kClients * kPerClient / 2; }));
  server.Kill();
  for (auto& t : clients) t.join();
  ASSERT_GE(answered.size(), static_cast<std::size_t>(kClients * kPerClient / 2));

  ASSERT_TRUE(server.Start()) << server.log();
  Game after(server);
  for (const auto& [name, score] : answered) {
    EXPECT_NE(after.RankOne(score, name), "-1") << name << " " << score;
  }
}

}  // namespace
}  // namespace servertest
