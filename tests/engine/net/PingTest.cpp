// The system's ping on loopback, through each mechanism this machine allows.
#include "engine/net/Ping.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/net/RealNetwork.h"
#include "tests/support/LoopbackSocket.h"

namespace {

using engine::net::Ping;
using engine::net::PingMechanism;

// Polls until the ping has finished or a minute has passed. It reports nothing itself, so callers
// check the outcome.
void AwaitDone(Ping& ping) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ping.isDone() && std::chrono::steady_clock::now() < giveUp) {
    ping.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Asks the kernel by opening the same kind of socket the mechanism needs. Raw sockets usually need
// extra rights and ICMP datagram sockets depend on system settings, while a TCP connect needs
// neither. IPv4 and IPv6 are tried separately because the protocols differ.
bool Allowed(PingMechanism m, bool v6) {
  if (m == PingMechanism::kTcpConnect) return true;
  const int type = m == PingMechanism::kIcmpRaw ? SOCK_RAW : SOCK_DGRAM;
  const int fd = v6 ? socket(AF_INET6, type, IPPROTO_ICMPV6) : socket(AF_INET, type, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(PingTest, LoopbackAnswersWithAtLeastOneMillisecondWhateverTheMechanism) {
  Ping ping("127.0.0.1");
  AwaitDone(ping);
  ASSERT_TRUE(ping.isDone());
  EXPECT_GE(ping.time(), 1) << "a sub-millisecond reply is reported as 1, never 0; failure: " << ping.failure();
  EXPECT_EQ(ping.mechanism(), Ping::MechanismFor("127.0.0.1"));
  // Shows in the log which mechanism was covered, since that varies by machine. printf needs a
  // terminated string, hence the std::string, which lives until the call ends.
  std::printf("[ ping uses %s here ]\n", std::string(engine::net::PingMechanismName(ping.mechanism())).c_str());
}

TEST(PingTest, EachMechanismThisMachineAllowsAnswersOnLoopback) {
  for (PingMechanism m : {PingMechanism::kIcmpDatagram, PingMechanism::kIcmpRaw, PingMechanism::kTcpConnect}) {
    for (const char* address : {"127.0.0.1", "::1"}) {
      const bool v6 = std::string_view(address) == "::1";
      if (!Allowed(m, v6)) continue;
      if (v6) {
        // Opening an IPv6 socket does not prove that ::1 is configured. Binding to it does, and
        // sends no packet; port 0 lets the system pick a free one.
        const int probe = socket(AF_INET6, SOCK_DGRAM, 0);
        sockaddr_in6 lo{};
        lo.sin6_family = AF_INET6;
        lo.sin6_addr = in6addr_loopback;
        const bool hasV6 = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&lo), sizeof(lo)) == 0;
        if (probe >= 0) close(probe);
        if (!hasV6) continue;  // no IPv6 loopback in this container
      }
      engine::net::PingOptions options;
      options.mechanism = m;
      Ping ping(address, options);
      AwaitDone(ping);
      EXPECT_EQ(ping.mechanism(), m);
      EXPECT_GE(ping.time(), 1) << engine::net::PingMechanismName(m) << " to " << address << ": " << ping.failure();
    }
  }
}

TEST(PingTest, TheTcpFallbackCountsAListenerAndARefusalAlikeAsAnAnswer) {
  testsupport::LoopbackListener listener(4);
  // The port is kept in a variable because it is used again after the listener has closed.
  const std::uint16_t open = listener.port();

  engine::net::PingOptions options;
  options.mechanism = PingMechanism::kTcpConnect;
  options.tcpPort = open;
  Ping accepted("127.0.0.1", options);
  AwaitDone(accepted);
  EXPECT_GE(accepted.time(), 1) << accepted.failure();
  // From here the kernel refuses connections to the port. A refusal also takes a round trip to the
  // host, so it gives a time just as an accepted connection does.
  listener.Close();
  Ping refused("127.0.0.1", options);  // the same port, now closed
  AwaitDone(refused);
  EXPECT_GE(refused.time(), 1) << refused.failure();
}

TEST(PingTest, SomethingThatIsNoAddressLiteralIsLostAtOnce) {
  // The cases include a host name, which is not looked up, an IPv4 part above 255 and a letter
  // that is no hex digit.
  for (const char* address : {"", "example.invalid", "127.0.0.256", "::g"}) {
    Ping ping(address);
    // No Poll comes before this check: the constructor alone must settle the failure.
    EXPECT_TRUE(ping.isDone()) << address;
    EXPECT_LE(ping.time(), 0) << address;
    EXPECT_FALSE(ping.result()) << address;
    EXPECT_NE(ping.failure().find("not an IPv4 or IPv6 address"), std::string::npos) << ping.failure();
  }
}

TEST(PingTest, TheRealNetworkResolvesAPingAndClosesOneNobodyWaitsFor) {
  engine::net::RealNetwork network;
  engine::Pending<engine::net::PingResult> reply = network.Ping("127.0.0.1");
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!reply.ready() && std::chrono::steady_clock::now() < giveUp) {
    network.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(reply.ready());
  EXPECT_GE(engine::net::RoundTripMs(reply.value()), 1);
  {
    // A listener whose accept queue is full drops further SYNs, so a TCP
    // probe to it stays in flight: drop the ping and its socket goes with it.
    testsupport::LoopbackListener listener(0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(listener.port());
    std::vector<int> fillers;
    // On Linux a backlog of 0 still admits one connection, so the first filler takes the place and
    // the second is surplus. The sockets do not block, so connect returns at once and its result
    // is of no interest.
    for (int i = 0; i < 2; ++i) {
      fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
      (void)connect(fillers.back(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    }
    engine::net::RealNetworkOptions tcp;
    tcp.ping.mechanism = PingMechanism::kTcpConnect;
    tcp.ping.tcpPort = listener.port();
    engine::net::RealNetwork other(tcp);
    {
      auto dropped = other.Ping("127.0.0.1");
      other.Pump();
      // Whether a full queue drops a SYN is up to the kernel. If the probe was answered, nothing
      // is in flight and the rest would prove nothing.
      if (dropped.ready()) GTEST_SKIP() << "this kernel answered a SYN beyond the accept queue";
      EXPECT_EQ(other.pingsInFlight(), 1u);
    }
    // The reply left its scope just above, and the count must fall at once, without another Pump.
    EXPECT_EQ(other.pingsInFlight(), 0u);
    other.Pump();
    // The fillers stay open until here because closing them earlier could free the queue and let
    // the probe through.
    for (int fd : fillers) close(fd);
  }
  // The first network's ping was answered, so it no longer counts as in flight although its reply
  // still exists.
  EXPECT_EQ(network.pingsInFlight(), 0u);
}

}  // namespace
