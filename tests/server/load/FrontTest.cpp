// The documented front: HAProxy with packaging/haproxy/lunadrift-server.cfg
// (only its addresses replaced) before two instances on one PostgreSQL and
// Redis. Players at different addresses keep their own rate-limit budget,
// shared by both instances, because the PROXY header carries the address;
// a killed instance is routed around.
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
  text = std::regex_replace(text, std::regex("ca-file \\S+"), "ca-file " + ServerProcess::CertificatePath().string());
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

class FrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster.ok()) << cluster.log();
    ASSERT_TRUE(cluster.Grow(2)) << cluster.log();
    acceptor.open(tcp::v4());
    acceptor.bind({net::ip::make_address("127.0.0.1"), 0});
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    std::ofstream(dir / "haproxy.cfg") << FrontConfig(cluster.Ports());
    haproxy = testsupport::StartChild({"/usr/sbin/haproxy", "-db", "-f", (dir / "haproxy.cfg").string()},
                                      dir / "haproxy.log", std::nullopt, SIGTERM, acceptor.native_handle());
    ASSERT_GT(haproxy, 0);
    // HAProxy holds the socket now: should it exit, connections are refused
    // instead of waiting in a backlog nobody reads.
    acceptor.close();
  }
  void TearDown() override {
    if (haproxy > 0) {
      kill(haproxy, SIGTERM);
      testsupport::WaitChild(haproxy);
    }
    std::filesystem::remove_all(dir);
  }
  std::string Log() const { return testsupport::ReadText(dir / "haproxy.log") + cluster.log(); }

  // 1 request a day per player, a burst of 5: the budgets are easy to count.
  Cluster cluster{Backend::kPostgres, false,
                  {{"proxy_protocol_from", "127.0.0.1"}, {"rate_limit_per_second", "0.00001"},
                   {"rate_limit_burst", "5"}}};
  std::filesystem::path dir = testsupport::MakeTempDir("lunadrift-haproxy");
  net::io_context io;
  tcp::acceptor acceptor{io};
  int port = 0;
  pid_t haproxy = -1;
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

}  // namespace
}  // namespace servertest
