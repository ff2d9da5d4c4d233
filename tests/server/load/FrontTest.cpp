// The documented front: HAProxy with packaging/haproxy/lunadrift-server.cfg
// (only its addresses replaced) before two instances on one PostgreSQL and
// Redis. Players at different addresses keep their own rate-limit budget,
// shared by both instances, because the PROXY header carries the address;
// a killed instance is routed around. Its readiness checks take an instance
// whose store cannot serve out, and leave in a healthy one whose rate limit
// the checks alone would have used up. The public pages and their JSON pass
// through it with their headers, the same from either instance.
#include <boost/asio/ip/tcp.hpp>

#include <signal.h>

#include <fstream>
#include <regex>

#include "tests/server/load/Cluster.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RawHttps.h"

namespace servertest {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// The sample config with this test's addresses: the frontend on the socket
// the test bound (fd 3), the two instances, the development certificate.
std::string FrontConfig(const std::vector<int>& ports) {
  std::string text = testsupport::ReadText(std::filesystem::path(LUNADRIFT_SOURCE_DIR) /
                                           "packaging/haproxy/lunadrift-server.cfg");
  text = std::regex_replace(text, std::regex("bind :443"), "bind fd@3");
  // Checks every 200 ms instead of 2 s, so the test waits less.
  text = std::regex_replace(text, std::regex("inter 2s"), "inter 200ms");
  text = std::regex_replace(text, std::regex("    server instance[^\n]*\n"), "");
  for (std::size_t i = 0; i < ports.size(); ++i) {
    text += "    server instance" + std::to_string(i + 1) + " 127.0.0.1:" + std::to_string(ports[i]) + "\n";
  }
  return text;
}

// getVersion from `local` (a loopback address of the player's own) on a
// fresh connection: the status line.
std::string VersionFrom(const std::string& local, int port) {
  return testsupport::RawVersionStatus(port, {local, "", true});
}

// HAProxy with the sample config before the instances on `ports`.
class Front {
 public:
  explicit Front(const std::vector<int>& ports) {
    acceptor.open(tcp::v4());
    acceptor.bind({net::ip::make_address("127.0.0.1"), 0});
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    std::ofstream(dir / "haproxy.cfg") << FrontConfig(ports);
    haproxy = testsupport::StartChild({"/usr/sbin/haproxy", "-db", "-f", (dir / "haproxy.cfg").string()},
                                      dir / "haproxy.log", std::nullopt, SIGTERM, acceptor.native_handle());
    // HAProxy holds the socket now: should it exit, connections are refused
    // instead of waiting in a backlog nobody reads.
    acceptor.close();
  }
  ~Front() {
    if (haproxy > 0) {
      kill(haproxy, SIGTERM);
      testsupport::WaitChild(haproxy);
    }
    std::filesystem::remove_all(dir);
  }
  std::string Log() const { return testsupport::ReadText(dir / "haproxy.log"); }

  std::filesystem::path dir = testsupport::MakeTempDir("lunadrift-haproxy");
  net::io_context io;
  tcp::acceptor acceptor{io};
  int port = 0;
  pid_t haproxy = -1;
};

class FrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster.ok()) << cluster.log();
    ASSERT_TRUE(cluster.Grow(2)) << cluster.log();
    front = std::make_unique<Front>(cluster.Ports());
    ASSERT_GT(front->haproxy, 0);
    port = front->port;
  }
  std::string Log() const { return front->Log() + cluster.log(); }

  // 1 request a day per player, a burst of 5: the budgets are easy to count.
  Cluster cluster{Backend::kPostgres, false,
                  {{"proxy_protocol_from", "127.0.0.1"}, {"rate_limit_per_second", "0.00001"},
                   {"rate_limit_burst", "5"}}};
  std::unique_ptr<Front> front;
  int port = 0;
};

TEST_F(FrontTest, PlayersKeepTheirOwnBudgetAcrossInstancesAndADeadInstanceIsRoutedAround) {
  // Fresh connections, least-connections balancing: the player's requests
  // land on both instances, and still the budget is one.
  int allowed = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string status = VersionFrom("127.0.0.5", port);
    ASSERT_TRUE(status == "HTTP/1.1 200 OK" || status == "HTTP/1.1 403 Forbidden") << status << "\n" << Log();
    allowed += status == "HTTP/1.1 200 OK";
  }
  EXPECT_EQ(allowed, 5) << Log();
  EXPECT_EQ(VersionFrom("127.0.0.6", port), "HTTP/1.1 200 OK") << "another player, another budget";
  const std::string logs = cluster.instance(0).log() + cluster.instance(1).log();
  EXPECT_NE(logs.find("rate limit: refusing 127.0.0.5"), std::string::npos) << logs;

  cluster.instance(0).Kill();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(VersionFrom("127.0.0.7", port), "HTTP/1.1 200 OK") << "request " << i << "\n" << Log();
  }
}

std::string HeaderOf(const std::string& raw, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(raw, m, std::regex("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase))) return "";
  return m[1];
}

TEST(FrontPagesTest, PagesAndTheirJsonAreServedBehindTheFrontWithTheirHeaders) {
  Cluster cluster{Backend::kPostgres, false, {{"proxy_protocol_from", "127.0.0.1"}}};
  ASSERT_TRUE(cluster.ok()) << cluster.log();
  ASSERT_TRUE(cluster.Grow(2)) << cluster.log();
  Front front(cluster.Ports());
  ASSERT_GT(front.haproxy, 0);
  ServerClient client("https://127.0.0.1:" + std::to_string(front.port));
  client.SetClock([&] { return cluster.instance(0).clock(); });
  for (const auto& [name, score] : {std::pair{"FrontCat1", 300.0}, {"FrontCat2", 500.0}, {"FrontCat3", 300.0}}) {
    ASSERT_EQ(Shown(client.Call(Endpoint::kUsersList, {name, ""})).substr(0, 2), "1\n") << "and the key\n" << front.Log();
    ASSERT_EQ(Shown(client.Call(Endpoint::kUpdateScore, {name, protocol::FormatDouble(score)})), "1");
  }

  struct Case {
    const char* target;
    const char* type;
    const char* holds;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/", "text/html; charset=utf-8", "<a href=\"/player/FrontCat2\">FrontCat2</a>"},
           {"/leaderboard/week", "text/html; charset=utf-8", "3 players</p>"},
           {"/leaderboard/weeks", "text/html; charset=utf-8", "3 players</span>"},
           {"/player/FrontCat3", "text/html; charset=utf-8", "<b class=\"week-rank\">2</b>"},
           {"/api/v1/leaderboard", "application/json; charset=utf-8", "{\"rank\":2,\"username\":\"FrontCat1\""},
           {"/api/v1/leaderboard/week", "application/json; charset=utf-8", "{\"rank\":2,\"username\":\"FrontCat3\""},
       }) {
    // Fresh connections: least-connections balancing sends them to both
    // instances, which share the board through Redis and answer alike.
    std::string body;
    for (int i = 0; i < 4; ++i) {
      const std::string raw = testsupport::RawHttpsGet(front.port, c.target);
      ASSERT_TRUE(raw.starts_with("HTTP/1.1 200")) << c.target << "\n" << raw.substr(0, 300) << front.Log();
      EXPECT_EQ(HeaderOf(raw, "Content-Type"), c.type) << c.target;
      EXPECT_NE(HeaderOf(raw, "Content-Security-Policy").find("default-src 'none'"), std::string::npos) << c.target;
      EXPECT_EQ(HeaderOf(raw, "X-Content-Type-Options"), "nosniff") << c.target;
      EXPECT_EQ(HeaderOf(raw, "Referrer-Policy"), "no-referrer") << c.target;
      EXPECT_EQ(HeaderOf(raw, "Cache-Control"), "public, max-age=5") << c.target;
      const std::string etag = HeaderOf(raw, "ETag");
      EXPECT_FALSE(etag.empty()) << c.target;
      const std::string rest = raw.substr(raw.find("\r\n\r\n") + 4);
      EXPECT_NE(rest.find(c.holds), std::string::npos) << c.target << "\n" << rest;
      if (i > 0) {
        EXPECT_EQ(rest, body) << c.target << ": both instances answer alike";
      }
      body = rest;
      EXPECT_TRUE(testsupport::RawHttpsGet(front.port, c.target, "If-None-Match: " + etag + "\r\n")
                      .starts_with("HTTP/1.1 304"))
          << c.target;
    }
  }
}

TEST(FrontReadinessTest, AnInstanceWhoseStoreCannotServeIsTakenOutAndALowRateLimitIsNot) {
  // Both on SQLite; the first one's database folder does not exist (a disk
  // not mounted): it answers getVersion from memory, everything else
  // "Connection failed", and /readyz 503. The second allows two requests a
  // day per address, and the checks come from HAProxy's own address, which
  // is also the test's.
  const std::map<std::string, std::string> common = {{"proxy_protocol_from", "127.0.0.1"}};
  ServerProcess brokenServer(common);
  brokenServer.Configure({{"database", (brokenServer.dir() / "unmounted" / "scores.db").string()}});
  ServerProcess healthy({{"proxy_protocol_from", "127.0.0.1"}, {"rate_limit_per_second", "0.00001"},
                         {"rate_limit_burst", "2"}});
  ASSERT_TRUE(brokenServer.Start()) << brokenServer.log();
  ASSERT_TRUE(healthy.Start()) << healthy.log();
  Front front({brokenServer.port(), healthy.port()});
  ASSERT_GT(front.haproxy, 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (front.Log().find("instance1 is DOWN") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(front.Log().find("instance1 is DOWN"), std::string::npos) << front.Log();
  // Ten more checks of each instance: the healthy one stays in however many
  // come from the one address.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(front.Log().find("instance2 is DOWN"), std::string::npos) << front.Log() << healthy.log();

  // The player at that same address still has its two requests, and both
  // reach the instance that can serve them.
  ServerClient client("https://127.0.0.1:" + std::to_string(front.port));
  EXPECT_EQ(Shown(client.Call(Endpoint::kGetLeaderboardScoresByPage, {"0"})), "0") << "an empty board\n" << front.Log();
  EXPECT_EQ(Shown(client.Call(Endpoint::kGetLeaderboardScoresByPage, {"0"})), "0") << "an empty board\n" << front.Log();
  EXPECT_EQ(Shown(client.Call(Endpoint::kGetLeaderboardScoresByPage, {"0"})), "<HTTP/1.1 403 Forbidden>")
      << "the budget of two was the player's, untouched by the checks";
}

}  // namespace
}  // namespace servertest
