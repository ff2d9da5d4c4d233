// The HTTPS transport's limits, spoken to with a raw TLS socket: header size,
// request bodies and methods, the slowloris, handshake and idle timeouts,
// the connection limits (in all and per address), TLS versions and suites,
// and the graceful stop.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <regex>
#include <thread>

#include "tests/server/LiveServer.h"
#include "tests/support/RawHttps.h"
#include "tests/support/PeerSocket.h"

namespace servertest {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// A blocking TLS connection with a socket timeout, so a test that expects
// the server to close a connection cannot hang.
class RawTls {
 public:
  // `ciphers`: the TLS 1.2 suites offered, in the client's order.
  explicit RawTls(int port, int maxTls = 0, const char* ciphers = nullptr)
      : tls_(net::ssl::context::tls_client), stream_(io_, tls_) {
    // The stream's SSL object exists already: set its versions, not the
    // context's.
    if (maxTls) SSL_set_min_proto_version(stream_.native_handle(), maxTls);
    if (maxTls) SSL_set_max_proto_version(stream_.native_handle(), maxTls);
    if (ciphers) SSL_set_cipher_list(stream_.native_handle(), ciphers);
    stream_.set_verify_mode(net::ssl::verify_none);
    boost::system::error_code ec;
    stream_.lowest_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                                   ec);
    timeval tv{30, 0};
    setsockopt(stream_.lowest_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (!ec) stream_.handshake(net::ssl::stream_base::client, ec);
    ok_ = !ec;
  }
  bool ok() const { return ok_; }
  std::string Cipher() { return ok_ ? SSL_get_cipher_name(stream_.native_handle()) : ""; }
  std::uint16_t localPort() {
    boost::system::error_code ec;
    return stream_.lowest_layer().local_endpoint(ec).port();
  }
  bool Send(const std::string& bytes) {
    boost::system::error_code ec;
    net::write(stream_, net::buffer(bytes), ec);
    return !ec;
  }
  // Everything until the server closes (or one response when `one`).
  std::string Receive(bool one = false) {
    std::string text;
    char buf[4096];
    for (;;) {
      boost::system::error_code ec;
      const std::size_t n = stream_.read_some(net::buffer(buf), ec);
      text.append(buf, n);
      if (ec) break;
      if (one && text.find("\r\n\r\n") != std::string::npos) {
        const auto at = text.find("Content-Length: ");
        if (at != std::string::npos) {
          const std::size_t length = std::stoul(text.substr(at + 16));
          if (text.size() >= text.find("\r\n\r\n") + 4 + length) break;
        }
      }
    }
    return text;
  }
  // True when the server has closed the connection.
  bool Closed() {
    char c;
    boost::system::error_code ec;
    stream_.read_some(net::buffer(&c, 1), ec);
    return ec && ec != net::error::would_block && ec != net::error::try_again;
  }

 private:
  net::io_context io_;
  net::ssl::context tls_;
  net::ssl::stream<tcp::socket> stream_;
  bool ok_ = false;
};

const std::string kVersionRequest = "GET /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class TransportTest : public LiveServer {
 protected:
  TransportTest()
      : LiveServer({{"request_timeout_ms", "1500"}, {"idle_timeout_ms", "1500"}, {"max_connections", "3"}}) {}
};

TEST_F(TransportTest, HeadersOver8KiBBodiesAndOtherMethodsAreRefused) {
  {
    RawTls c(server.port());
    ASSERT_TRUE(c.ok());
    c.Send("GET /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(8200, 'a') +
           "\r\n\r\n");
    EXPECT_EQ(c.Receive().rfind("HTTP/1.1 431", 0), 0u);
  }
  {
    RawTls c(server.port());
    c.Send("GET /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(c.Receive().rfind("HTTP/1.1 400", 0), 0u);
  }
  {
    RawTls c(server.port());
    c.Send("POST /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(c.Receive(true).rfind("HTTP/1.1 404", 0), 0u);
    c.Send("HEAD /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(c.Receive(true).rfind("HTTP/1.1 404", 0), 0u);
    // Paths are taken as sent: no dot segments are resolved.
    c.Send("GET /Lunadrift/../Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(c.Receive(true).rfind("HTTP/1.1 404", 0), 0u);
    // Keep-alive: the same connection still serves.
    c.Send(kVersionRequest);
    const std::string answer = c.Receive(true);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(answer.substr(answer.size() - 3), "1.0");
  }
  EXPECT_EQ(game->Version(), "1.0") << "the server is still fine";
}

TEST_F(TransportTest, SlowAndIdleConnectionsAreClosed) {
  RawTls slow(server.port());
  ASSERT_TRUE(slow.ok());
  ASSERT_TRUE(slow.Send("GET /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 1"));
  EXPECT_TRUE(slow.Closed()) << "half a request, then nothing: closed after the request timeout";

  RawTls idle(server.port());
  ASSERT_TRUE(idle.Send(kVersionRequest));
  EXPECT_EQ(idle.Receive(true).rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_TRUE(idle.Closed()) << "keep-alive without a next request: closed after the idle timeout";

  RawTls silent(server.port());
  ASSERT_TRUE(silent.ok());
  EXPECT_TRUE(silent.Closed()) << "a handshake and then nothing";
}

TEST_F(TransportTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
  std::vector<std::unique_ptr<RawTls>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<RawTls>(server.port()));
    ASSERT_TRUE(open.back()->ok());
    // One request each, so the server has certainly counted them.
    ASSERT_TRUE(open.back()->Send(kVersionRequest));
    ASSERT_EQ(open.back()->Receive(true).rfind("HTTP/1.1 200", 0), 0u);
  }
  RawTls extra(server.port());
  EXPECT_FALSE(extra.ok() && extra.Send(kVersionRequest) && !extra.Receive(true).empty());
}

TEST_F(TransportTest, SpeaksTls12And13Only) {
  EXPECT_TRUE(RawTls(server.port(), TLS1_3_VERSION).ok());
  EXPECT_TRUE(RawTls(server.port(), TLS1_2_VERSION).ok());
  EXPECT_FALSE(RawTls(server.port(), TLS1_1_VERSION).ok());
}

TEST_F(TransportTest, Tls12TakesForwardSecretAeadSuitesInTheServersOrder) {
  // The client's first choice has no forward secrecy: the server's is taken.
  EXPECT_EQ(RawTls(server.port(), TLS1_2_VERSION, "AES128-SHA:ECDHE-RSA-AES256-GCM-SHA384").Cipher(),
            "ECDHE-RSA-AES256-GCM-SHA384");
  EXPECT_EQ(RawTls(server.port(), TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256").Cipher(),
            "ECDHE-RSA-AES128-GCM-SHA256")
      << "the server's preference over the client's";
  for (const char* weak : {"AES128-GCM-SHA256:AES256-GCM-SHA384", "AES128-SHA:AES256-SHA", "ECDHE-RSA-AES128-SHA",
                           "ECDHE-RSA-AES256-SHA384", "DHE-RSA-AES128-GCM-SHA256"}) {
    EXPECT_FALSE(RawTls(server.port(), TLS1_2_VERSION, weak).ok()) << weak;
  }
  EXPECT_TRUE(RawTls(server.port(), TLS1_3_VERSION).ok()) << "TLS 1.3 as before";
}

// Kept-open connections may wait long for their next request, but once a
// request has started it must arrive whole within the request timeout.
class KeepAliveTest : public LiveServer {
 protected:
  KeepAliveTest() : LiveServer({{"request_timeout_ms", "1000"}, {"idle_timeout_ms", "60000"}}) {}
};

TEST_F(KeepAliveTest, ALaterRequestMustArriveWholeWithinTheRequestTimeoutOfItsFirstByte) {
  RawTls c(server.port());
  ASSERT_TRUE(c.Send(kVersionRequest));
  ASSERT_EQ(c.Receive(true).rfind("HTTP/1.1 200", 0), 0u);
  // The second request trickles in, a byte every 200 ms for 6 s, then the
  // rest: by then the server has closed the connection.
  const std::size_t trickled = 30;
  for (std::size_t i = 0; i < trickled; ++i) {
    if (!c.Send(kVersionRequest.substr(i, 1))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  c.Send(kVersionRequest.substr(trickled));
  const std::string answer = c.Receive(true);
  EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos) << "a 6 s request answered: " << answer;
  EXPECT_EQ(game->Version(), "1.0");
}

// A connection that never finishes its TLS handshake goes sooner than one
// whose request is slow to come.
class HandshakeTest : public LiveServer {
 protected:
  HandshakeTest() : LiveServer({{"tls_handshake_timeout_ms", "1000"}, {"request_timeout_ms", "60000"}}) {}
};

TEST_F(HandshakeTest, AConnectionWithoutAHandshakeIsClosedAfterTheHandshakeTimeout) {
  testsupport::HeldConnection silent(server.port());
  ASSERT_TRUE(silent.connected());
  EXPECT_TRUE(silent.ClosedByServer(std::chrono::seconds(20)));
  RawTls c(server.port());
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(c.Send(kVersionRequest));
  EXPECT_EQ(c.Receive(true).rfind("HTTP/1.1 200", 0), 0u) << "a real client shakes hands in time";
}

// One address opening a few hundred connections that never speak: it keeps
// its share, the rest are closed at once, and another address is served.
class FloodTest : public LiveServer {
 protected:
  static constexpr int kShare = 10;
  FloodTest()
      : LiveServer({{"max_connections", "100"},
                    {"max_connections_per_address", std::to_string(kShare)},
                    {"tls_handshake_timeout_ms", "120000"}}) {}
};

TEST_F(FloodTest, OneAddressKeepsItsShareAndAnotherIsStillServed) {
  constexpr int kFlood = 300;
  std::vector<std::unique_ptr<testsupport::HeldConnection>> flood;
  for (int i = 0; i < kFlood; ++i) {
    flood.push_back(std::make_unique<testsupport::HeldConnection>(server.port()));
    ASSERT_TRUE(flood.back()->connected()) << i;
  }
  int closed = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    closed = 0;
    for (auto& c : flood) closed += c->ClosedByServer(std::chrono::milliseconds(0)) ? 1 : 0;
    if (closed >= kFlood - kShare) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(closed, kFlood - kShare);
  EXPECT_EQ(testsupport::RawVersionStatus(server.port(), {"127.0.0.2", "", true}), "HTTP/1.1 200 OK")
      << "another address is served while the flood holds its share";
  EXPECT_NE(testsupport::RawVersionStatus(server.port(), {}), "HTTP/1.1 200 OK") << "the flooding address has no slot left";

  flood.clear();
  EXPECT_TRUE(Eventually([&] { return testsupport::RawVersionStatus(server.port(), {}) == "HTTP/1.1 200 OK"; }))
      << "its slots come back as its connections end";
  EXPECT_EQ(server.Stop(), 0);
  std::smatch counted;
  const std::string log = server.log();
  ASSERT_TRUE(std::regex_search(log, counted, std::regex("([0-9]+) over the per-address limit"))) << log;
  EXPECT_GE(std::stoi(counted[1]), kFlood - kShare + 1) << "the refusals are counted";
}

// The first answer on a new connection follows the handshake's last flight:
// with Nagle's algorithm on, it waits for the client's delayed ACK (about
// 40 ms a new connection). Read on the server's own accepted socket.
TEST_F(TransportTest, AcceptedConnectionsSendWithoutNaglesDelay) {
  RawTls c(server.port());
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(c.Send(kVersionRequest));
  ASSERT_EQ(c.Receive(true).rfind("HTTP/1.1 200", 0), 0u);
  std::string why;
  const auto noDelay = testsupport::TcpOptionOfConnection(server.pid(), c.localPort(), TCP_NODELAY, &why);
  ASSERT_TRUE(noDelay) << why;
  EXPECT_EQ(*noDelay, 1);
}

class ShutdownTest : public LiveServer {};

TEST_F(ShutdownTest, SigtermClosesIdleConnectionsAndExitsCleanly) {
  ASSERT_EQ(game->UserName("stopcat1"), "1");
  RawTls idle(server.port());
  ASSERT_TRUE(idle.Send(kVersionRequest));
  ASSERT_EQ(idle.Receive(true).rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(idle.Closed());
  EXPECT_NE(server.log().find("stopped"), std::string::npos);
}

}  // namespace
}  // namespace servertest
