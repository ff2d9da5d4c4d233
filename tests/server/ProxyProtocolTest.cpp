// The PROXY protocol header of a load balancer in front of the instances:
// the parser's table of headers, and a real server that takes the player's
// address from it (and refuses connections that are not from the proxy).
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "server/http/ProxyProtocol.h"
#include "tests/server/LiveServer.h"
#include "tests/support/RawHttps.h"

namespace servertest {
namespace {

using server::ParseProxyHeader;
using server::ProxyHeader;
using Status = ProxyHeader::Status;

// Feeds headers to ParseProxyHeader as plain bytes, then sends the same kinds of header to real
// servers to see whose address the limits are charged to. V2 builds a binary header: the 12-byte
// signature, one byte for version and command, one for the family, and the length of the address
// block in two bytes, followed by the block itself. Neither the command nor the block is checked,
// so the tests can build broken headers with it too. The fixtures differ in their limits: one has
// a tiny rate limit, the other a small share of connections.
std::string V2(unsigned char command, unsigned char family, const std::string& addresses) {
  // The signature contains a zero byte, so its length must be given; a plain literal would end
  // there.
  std::string h("\r\n\r\n\0\r\nQUIT\n", 12);
  // The upper four bits hold version 2 and the lower four the command, so command 1 gives 0x21.
  h += static_cast<char>(0x20 | command);
  h += static_cast<char>(family);
  // The high byte comes first: a block of 600 bytes is written as 0x02 0x58.
  h += static_cast<char>(addresses.size() >> 8);
  h += static_cast<char>(addresses.size() & 0xff);
  return h + addresses;
}

// Source address, destination address and the two ports take 4 + 4 + 2 + 2 = 12 bytes. The length
// is given because some of the bytes are zero.
const std::string kV4Addresses("\xcb\x00\x71\x07" "\x0a\x00\x00\x01" "\x1f\x90" "\x01\xbb", 12);

TEST(ProxyProtocolTest, HeadersOfBothVersions) {
  // An IPv6 block has two addresses of 16 bytes and two ports of 2, which makes 36.
  const std::string v6(36, '\0');
  std::string v6Client = v6;
  // Byte 15 is the last one of the source address, which comes first in the block.
  v6Client[15] = 1;  // ::1
  // The length covers the header alone, so the caller knows where the TLS bytes begin: the first
  // row ends in two such bytes and still gives 43. Binary headers have 16 fixed bytes before the
  // block, hence 16 + 12 = 28 and 16 + 36 = 52; an extra of 5 bytes makes 33. A cut-off header is
  // incomplete and may still be finished, while one that can no longer become valid is invalid at
  // once.
  const struct {
    std::string bytes;
    Status status;
    std::size_t length;
    std::optional<std::string> client;
  } cases[] = {
      {"PROXY TCP4 203.0.113.7 10.0.0.1 56324 443\r\n\x16\x03", Status::kComplete, 43, "203.0.113.7"},
      {"PROXY TCP6 2001:db8::7 2001:db8::1 56324 443\r\n", Status::kComplete, 46, "2001:db8::7"},
      {"PROXY UNKNOWN\r\n", Status::kComplete, 15, std::nullopt},
      {"PROXY TCP4 203.0.113.7 10.0.0.1 56324", Status::kIncomplete, 0, std::nullopt},
      {"PRO", Status::kIncomplete, 0, std::nullopt},
      {"PROXY TCP4 2001:db8::7 10.0.0.1 1 2\r\n", Status::kInvalid, 0, std::nullopt},
      {"PROXY TCP4 203.0.113.7 10.0.0.1 1 99999\r\n", Status::kInvalid, 0, std::nullopt},
      {"PROXY TCP4 not-an-address 10.0.0.1 1 2\r\n", Status::kInvalid, 0, std::nullopt},
      {"PROXY TCP4 203.0.113.7 10.0.0.1 1\r\n", Status::kInvalid, 0, std::nullopt},
      {"PROXY " + std::string(200, 'x'), Status::kInvalid, 0, std::nullopt},
      {"\x16\x03\x01\x02\x00", Status::kInvalid, 0, std::nullopt},  // TLS without a header
      {"GET / HTTP/1.1\r\n", Status::kInvalid, 0, std::nullopt},
      {V2(1, 0x11, kV4Addresses) + "\x16", Status::kComplete, 28, "203.0.113.7"},
      {V2(1, 0x21, v6Client), Status::kComplete, 52, "::1"},
      {V2(0, 0x00, ""), Status::kComplete, 16, std::nullopt},  // LOCAL: a health check
      {V2(1, 0x11, kV4Addresses + std::string("\x01\x00\x02" "ab", 5)), Status::kComplete, 33, "203.0.113.7"},  // a TLV
      {V2(1, 0x11, kV4Addresses).substr(0, 20), Status::kIncomplete, 0, std::nullopt},
      {V2(1, 0x11, "\x01\x02"), Status::kInvalid, 0, std::nullopt},
      {V2(2, 0x11, kV4Addresses), Status::kInvalid, 0, std::nullopt},
      {V2(1, 0x11, std::string(600, '\0')), Status::kInvalid, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const ProxyHeader h = ParseProxyHeader(c.bytes);
    EXPECT_EQ(h.status, c.status) << c.bytes;
    // Length and client are compared only for complete headers; in the other rows they are mere
    // fillers.
    if (c.status != Status::kComplete) continue;
    EXPECT_EQ(h.length, c.length) << c.bytes;
    EXPECT_EQ(h.client, c.client) << c.bytes;
  }
}

namespace net = boost::asio;
using tcp = net::ip::tcp;

// Returns the status line of the answer, or an empty string if the server closes the connection
// without one.
std::string RequestThrough(int port, const std::string& header) {
  return testsupport::RawVersionStatus(port, {"", header, false});
}

class BehindProxyTest : public LiveServer {
 protected:
  // At 0.001 requests a second, a new one is allowed only after 1000 seconds. With a burst of 1,
  // the second request from an address is therefore refused for as long as the test runs.
  BehindProxyTest()
      : LiveServer({{"proxy_protocol_from", "127.0.0.1"}, {"rate_limit_per_second", "0.001"}, {"rate_limit_burst", "1"}}) {}
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.log(); }
};

// The second request must follow the first from the same header address to use up its only token.
// The third comes over the same loopback address with another header and passes, so the bucket is
// chosen by the header.
TEST_F(BehindProxyTest, ThePlayersAddressComesFromTheHeader) {
  const std::string fromA = V2(1, 0x11, kV4Addresses);
  EXPECT_EQ(RequestThrough(server.port(), fromA), "HTTP/1.1 200 OK");
  EXPECT_EQ(RequestThrough(server.port(), fromA), "HTTP/1.1 403 Forbidden") << "one request for 203.0.113.7";
  EXPECT_EQ(RequestThrough(server.port(), "PROXY TCP4 198.51.100.9 10.0.0.1 4000 443\r\n"), "HTTP/1.1 200 OK")
      << "another player behind the same proxy has a bucket of its own";
  EXPECT_EQ(RequestThrough(server.port(), ""), "") << "no header from the proxy: closed";
  EXPECT_NE(server.log().find("rate limit: refusing 203.0.113.7"), std::string::npos) << server.log();
}

TEST_F(BehindProxyTest, OnlyTheProxyMayConnect) {
  // The server trusts 127.0.0.1 only; from 127.0.0.2 (still loopback) the
  // same header is a client claiming someone else's address.
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.open(tcp::v4(), ec);
  // Binding before the connect sets the address the server sees; port 0 lets the system choose a
  // free one.
  socket.bind({net::ip::make_address("127.0.0.2"), 0}, ec);
  ASSERT_FALSE(ec) << ec.message();
  socket.connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port())}, ec);
  ASSERT_FALSE(ec) << ec.message();
  // The result is not checked, since the server may close the connection before the header is
  // written; the read below decides.
  net::write(socket, net::buffer(V2(1, 0x11, kV4Addresses)), ec);
  timeval tv{30, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char c;
  socket.read_some(net::buffer(&c, 1), ec);
  // End of file means that the server closed the connection without sending a single byte.
  EXPECT_EQ(ec, net::error::eof) << ec.message();
  EXPECT_NE(server.log().find("not a configured proxy"), std::string::npos) << server.log();
}

// Behind the load balancer every connection comes from its address: the
// per-address share is the one the PROXY header names.
class ProxiedShareTest : public LiveServer {
 protected:
  // The long handshake timeout keeps the server from closing the idle connections for being slow,
  // so a close during the test comes from the share of two.
  ProxiedShareTest()
      : LiveServer({{"proxy_protocol_from", "127.0.0.1"},
                    {"max_connections_per_address", "2"},
                    {"tls_handshake_timeout_ms", "120000"}}) {}
};

TEST_F(ProxiedShareTest, TheSharePerAddressIsTheHeadersAddress) {
  const std::string playerA = "PROXY TCP4 203.0.113.7 10.0.0.1 4000 443\r\n";
  // The connections stay open until the test ends, so the share is still full when the last
  // request is made.
  std::vector<std::unique_ptr<testsupport::HeldConnection>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<testsupport::HeldConnection>(server.port(), "", playerA));
    ASSERT_TRUE(held.back()->connected());
  }
  // Which of the three is closed depends on which header is read last.
  auto closed = [&] {
    int n = 0;
    // A wait of zero only looks at the state, so Eventually can call this again and again.
    for (auto& c : held) n += c->ClosedByServer(std::chrono::milliseconds(0)) ? 1 : 0;
    return n;
  };
  // Waits for the first close and not for exactly one, so that the check below can still catch one
  // too many.
  EXPECT_TRUE(Eventually([&] { return closed() > 0; }));
  EXPECT_EQ(closed(), 1) << "203.0.113.7 keeps two";
  EXPECT_EQ(RequestThrough(server.port(), "PROXY TCP4 198.51.100.9 10.0.0.1 4000 443\r\n"), "HTTP/1.1 200 OK")
      << "another player through the same proxy";
}

}  // namespace
}  // namespace servertest
