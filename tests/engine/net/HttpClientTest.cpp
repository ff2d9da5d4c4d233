// The libcurl client against a real TLS server on loopback: answers, error
// statuses, the certificate hook on new and reused connections, dead servers
// and dropped requests.
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/LoopbackSocket.h"
#include "tests/support/PeerSocket.h"
#include "tests/support/TestTlsServer.h"

namespace {

using engine::net::CertificateHandler;
using engine::net::HttpClient;
using engine::net::HttpResponse;
using testsupport::TestTlsServer;
namespace tls = testsupport::tls;

// Says yes or no, and remembers what it was shown.
struct RecordingHandler : CertificateHandler {
  // The client takes ownership of the handler, so results go out through a reference and a pointer
  // to the test's locals. Those locals must outlive the request.
  RecordingHandler(bool a, int& c, std::vector<std::uint8_t>* seen = nullptr) : answer(a), calls(c), last(seen) {}
  bool ValidateCertificate(std::span<const std::uint8_t> der) override {
    ++calls;
    // The span is only a view, so the bytes are copied for comparison after the call. A further
    // call would replace them.
    if (last) last->assign(der.begin(), der.end());
    return answer;
  }
  bool answer;
  int& calls;
  std::vector<std::uint8_t>* last;
};

std::unique_ptr<CertificateHandler> Handler(bool answer, int& calls, std::vector<std::uint8_t>* seen = nullptr) {
  return std::make_unique<RecordingHandler>(answer, calls, seen);
}

// Pumps until the answer is there. The bound only keeps a broken client from
// hanging the suite; nothing here measures speed.
HttpResponse Await(HttpClient& client, const engine::Pending<HttpResponse>& reply) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!reply.ready() && std::chrono::steady_clock::now() < giveUp) {
    // The transfer is driven from this thread by pumping; the short sleep keeps the loop from
    // spinning while the server works.
    client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(reply.ready()) << "the request never finished";
  // value() is read only once the reply is ready. After a timeout the caller gets an empty
  // response, with the failure already recorded above.
  return reply.ready() ? reply.value() : HttpResponse{};
}

// Builds options for a server with a certificate made from its own key, so the key has to be set
// before the certificate. Tests that need a stalling server change the behaviour afterwards.
TestTlsServer::Options ServerWith(TestTlsServer::Reply reply) {
  TestTlsServer::Options o;
  o.key = tls::RsaKey(0);
  o.cert = tls::MakeCert(o.key);
  o.reply = std::move(reply);
  return o;
}

TEST(HttpClientTest, AnAnswerGivesItsBodyAndTheHandlerSeesTheServersCertificate) {
  TestTlsServer::Options options = ServerWith({"HTTP/1.1 200 OK", "1.5"});
  // The expected bytes are taken from the same certificate the server is given, so the comparison
  // with what the handler saw is exact.
  const std::vector<std::uint8_t> served = tls::Der(options.cert);
  TestTlsServer server(options);
  HttpClient client;
  int calls = 0;
  std::vector<std::uint8_t> seen;
  const HttpResponse r = Await(client, client.Get(server.Url("/Lunadrift/getVersion.php?"), Handler(true, calls, &seen)));
  EXPECT_FALSE(r.error.has_value()) << *r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "1.5");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, served);
  // The target must arrive unchanged, including the trailing question mark with no query behind
  // it.
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/Lunadrift/getVersion.php?"});
  EXPECT_EQ(client.inFlight(), 0u);
}

TEST(HttpClientTest, APostSendsItsWholeBodyWithItsTypeAndTheConnectionServesAGetAfter) {
  TestTlsServer server(ServerWith({"HTTP/1.1 200 OK", "1"}));
  HttpClient client;
  int calls = 0;
  // Binary, NULs included, and larger than one TLS record or socket write.
  std::string body(200 * 1024, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131) % 256);
  const HttpResponse posted = Await(
      client, client.Post(server.Url("/Lunadrift/submitRun.php?a=1"), body, "application/octet-stream", Handler(true, calls)));
  EXPECT_FALSE(posted.error.has_value()) << *posted.error;
  EXPECT_EQ(posted.body, "1");
  const HttpResponse got = Await(client, client.Get(server.Url("/next?"), Handler(true, calls)));
  EXPECT_EQ(got.body, "1");
  EXPECT_EQ(calls, 2) << "each request's own handler saw the certificate";

  const std::vector<TestTlsServer::Request> seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].head.starts_with("POST /Lunadrift/submitRun.php?a=1 HTTP/1.1\r\n")) << seen[0].head;
  EXPECT_NE(seen[0].head.find("\r\nContent-Type: application/octet-stream"), std::string::npos) << seen[0].head;
  EXPECT_EQ(seen[0].head.find("Expect:"), std::string::npos) << "no wait for a 100 Continue";
  EXPECT_TRUE(seen[0].body == body) << "the body arrived as sent";
  EXPECT_TRUE(seen[1].head.starts_with("GET /next? HTTP/1.1\r\n")) << seen[1].head;
  EXPECT_TRUE(seen[1].body.empty());
  EXPECT_EQ(server.connections(), 1) << "the connection was kept";
}

TEST(HttpClientTest, AnyStatusButTwoHundredsIsTheStatusLineAsSentWithTheBodyKept) {
  struct Case {
    std::string statusLine;
    int status;
  };
  // A redirect is not followed and is no answer either: its body is not the
  // endpoint's.
  for (const Case& c : {Case{"HTTP/1.1 403 Forbidden", 403}, Case{"HTTP/1.1 500 Internal Server Error", 500},
                        Case{"HTTP/1.1 404 Not Here", 404}, Case{"HTTP/1.1 301 Moved Permanently", 301},
                        Case{"HTTP/1.1 302 Found", 302}}) {
    TestTlsServer server(ServerWith({c.statusLine, "-2"}));
    HttpClient client;
    int calls = 0;
    const HttpResponse r = Await(client, client.Get(server.Url("/x?"), Handler(true, calls)));
    ASSERT_TRUE(r.error.has_value()) << c.statusLine;
    EXPECT_EQ(*r.error, c.statusLine);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, "-2");
  }
}

TEST(HttpClientTest, AnAnswerPastTheSizeLimitIsATransportError) {
  // 1 MiB by default: the score server's largest answer is a few hundred bytes.
  const std::string limit(1024 * 1024, 'x');
  for (const std::string& body : {limit, limit + "y", std::string(3 * 1024 * 1024, 'z')}) {
    SCOPED_TRACE(body.size());
    TestTlsServer server(ServerWith({"HTTP/1.1 200 OK", body}));
    HttpClient client;
    int calls = 0;
    const HttpResponse r = Await(client, client.Get(server.Url("/x?"), Handler(true, calls)));
    if (body.size() <= limit.size()) {
      EXPECT_FALSE(r.error.has_value());
      EXPECT_EQ(r.body.size(), body.size());
      continue;
    }
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(*r.error, "the answer is longer than 1048576 bytes");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(client.inFlight(), 0u);
  }
}

TEST(HttpClientTest, ARefusedCertificateEndsAsATransportErrorBeforeTheRequestGoesOut) {
  // The server would answer 403 if asked. A request that slipped past the refusal would therefore
  // show up as status 403 and an error starting with "HTTP/", where 0 and a transport error are
  // expected.
  TestTlsServer server(ServerWith({"HTTP/1.1 403 Forbidden", ""}));
  HttpClient client;
  int calls = 0;
  const HttpResponse r = Await(client, client.Get(server.Url("/secret?hash=abc"), Handler(false, calls)));
  ASSERT_TRUE(r.error.has_value());
  EXPECT_FALSE(r.error->starts_with("HTTP/")) << "a refusal is never taken for an HTTP status: " << *r.error;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(server.targets().empty()) << "nothing was sent to a server whose certificate was refused";
}

TEST(HttpClientTest, EveryRequestOnAReusedConnectionIsCheckedByItsOwnHandler) {
  TestTlsServer server(ServerWith({"HTTP/1.1 200 OK", "1"}));
  HttpClient client;
  // Separate counters show which handler was asked: one shared counter would also reach 3 if the
  // first handler had answered for all three requests.
  int firstCalls = 0;
  int secondCalls = 0;
  int refusingCalls = 0;
  EXPECT_FALSE(Await(client, client.Get(server.Url("/a?"), Handler(true, firstCalls))).error);
  EXPECT_FALSE(Await(client, client.Get(server.Url("/b?"), Handler(true, secondCalls))).error);
  // The connection is already open and was accepted twice, yet this refusal must still stop the
  // request: "/c?" is missing from the targets below.
  const HttpResponse refused = Await(client, client.Get(server.Url("/c?"), Handler(false, refusingCalls)));
  EXPECT_EQ(server.connections(), 1) << "the connection was reused";
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);
  EXPECT_EQ(refusingCalls, 1);
  EXPECT_TRUE(refused.error.has_value());
  EXPECT_EQ(server.targets(), (std::vector<std::string>{"/a?", "/b?"}));
}

// A request is one small write after the handshake's last small flight:
// with Nagle's algorithm on it would wait for the server's delayed ACK.
TEST(HttpClientTest, TheKeptConnectionSendsWithoutNaglesDelay) {
  TestTlsServer server(ServerWith({"HTTP/1.1 200 OK", "1"}));
  HttpClient client;
  int calls = 0;
  ASSERT_FALSE(Await(client, client.Get(server.Url("/a?"), Handler(true, calls))).error);
  std::string why;
  const auto noDelay = testsupport::TcpOptionOfConnection(getpid(), server.port(), TCP_NODELAY, &why);
  ASSERT_TRUE(noDelay) << why;
  EXPECT_EQ(*noDelay, 1);
}

TEST(HttpClientTest, ADeadServerEndsAsATransportErrorWithinTheClientsLimits) {
  // The limits are 30 s in the game; a second here.
  for (auto behaviour : {TestTlsServer::Behaviour::kAcceptAndStall, TestTlsServer::Behaviour::kReadRequestAndStall}) {
    TestTlsServer::Options options = ServerWith({});
    options.behaviour = behaviour;
    TestTlsServer server(options);
    // Both limits are shortened because the two behaviours stall at different points, one before
    // and one after the request has been read.
    HttpClient client({.connectTimeoutSeconds = 1, .lowSpeedTimeSeconds = 1});
    int calls = 0;
    const HttpResponse r = Await(client, client.Get(server.Url("/stall?"), Handler(true, calls)));
    ASSERT_TRUE(r.error.has_value());
    EXPECT_FALSE(r.error->starts_with("HTTP/")) << *r.error;
    EXPECT_EQ(client.inFlight(), 0u);
  }
}

TEST(HttpClientTest, ARefusedConnectionIsATransportError) {
  HttpClient client;
  int calls = 0;
  // Nothing listens on this port, so the attempt fails before any TLS handshake and the handler is
  // never called.
  const std::string url = "https://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/x?";
  const HttpResponse r = Await(client, client.Get(url, Handler(true, calls)));
  ASSERT_TRUE(r.error.has_value());
  EXPECT_FALSE(r.error->empty());
  EXPECT_EQ(calls, 0);
}

TEST(HttpClientTest, ARequestNobodyWaitsForIsAbortedAndFreed) {
  TestTlsServer::Options options = ServerWith({});
  options.behaviour = TestTlsServer::Behaviour::kReadRequestAndStall;
  TestTlsServer server(options);
  HttpClient client;
  int calls = 0;
  {
    // The inner scope decides when the reply is destroyed: the count must be 1 just before its
    // closing brace and 0 right after it.
    engine::Pending<HttpResponse> reply = client.Get(server.Url("/slow?"), Handler(true, calls));
    // Pumps until the server has read the request, so that the drop hits a transfer under way and
    // not one that has yet to start. The loop gives up after 2000 rounds.
    for (int i = 0; i < 2000 && server.targets().empty(); ++i) {
      client.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(client.inFlight(), 1u);
  }
  EXPECT_EQ(client.inFlight(), 0u) << "the transfer went with its last reader";
  client.Pump();  // nothing left that could call back
}

}  // namespace
