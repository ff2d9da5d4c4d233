// SIGKILL in the middle of a stream of uploads: after a restart, every score
// that was answered is on the leaderboard (synchronous=FULL; a change is
// answered only after the commit of the group it went into).
#include "tests/server/LiveServer.h"

namespace servertest {
namespace {

using CrashTest = LiveServer;

TEST_F(CrashTest, EveryAnsweredUploadSurvivesSigkill) {
  constexpr int kPlayers = 6;
  constexpr int kPerPlayer = 10;  // ten scores each: all of them are kept
  for (int p = 0; p < kPlayers; ++p) ASSERT_EQ(game->UserName("crashcat" + std::to_string(p)), "1");

  // Each player's uploads go one after the other, all players' at once.
  ServerClient& client = game->client();
  struct Stream {
    std::string name;
    int sent = 0;
    std::optional<engine::Pending<engine::net::HttpResponse>> inFlight;
  };
  std::vector<Stream> streams;
  for (int p = 0; p < kPlayers; ++p) streams.push_back({"crashcat" + std::to_string(p)});
  auto scoreOf = [](int player, int n) { return player * 1000 + n; };
  auto send = [&](int p) {
    Stream& s = streams[static_cast<std::size_t>(p)];
    ++s.sent;
    s.inFlight = client.Start(Endpoint::kUpdateScore, {s.name, protocol::FormatDouble(scoreOf(p, s.sent))});
  };
  for (int p = 0; p < kPlayers; ++p) send(p);

  std::vector<std::pair<std::string, int>> answered;
  bool killed = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto busy = [&] {
    for (const auto& s : streams) {
      if (s.inFlight) return true;
    }
    return false;
  };
  while (busy() && std::chrono::steady_clock::now() < giveUp) {
    client.Pump();
    for (int p = 0; p < kPlayers; ++p) {
      Stream& s = streams[static_cast<std::size_t>(p)];
      if (!s.inFlight || !s.inFlight->ready()) continue;
      const auto& reply = s.inFlight->value();
      const bool ok = !reply.error && reply.body == "1";
      if (ok) answered.emplace_back(s.name, scoreOf(p, s.sent));
      s.inFlight.reset();
      if (ok && s.sent < kPerPlayer) send(p);
    }
    // Kill once half are answered, with the other uploads in flight.
    if (!killed && answered.size() >= kPlayers * kPerPlayer / 2) {
      server.Kill();
      killed = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_TRUE(killed);
  ASSERT_FALSE(busy()) << "every request ended (answered, or failed with the server gone)";

  ASSERT_TRUE(server.Start()) << server.log();
  Game after(server);
  for (const auto& [name, score] : answered) {
    EXPECT_NE(after.RankOne(score, name), "-1") << name << " " << score;
  }
}

}  // namespace
}  // namespace servertest
