// The pinned server key: the comparison itself, then real TLS on loopback
// through the real client, and a headless scene whose task sends a pinned
// request to a server holding this build's certificate.
#include "game/online/AcceptCertsWithKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/net/HttpClient.h"
#include "engine/net/RealNetwork.h"
#include "game/Config.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TestTlsServer.h"

namespace {

using game::AcceptCertsWithKey;
using testsupport::TestTlsServer;
namespace tls = testsupport::tls;

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(PinningTest, ThePinIsTheRsaKeyAloneWhateverElseTheCertificateSays) {
  const tls::Key pinned = tls::RsaKey(0);
  const std::string pin = tls::PublicKeyHex(pinned);
  // The pin is the hex of the DER key, two digits a byte. For 2048 bits that is 4 bytes of outer
  // header, 261 for the modulus with its header and leading zero, and 5 for the exponent: 270
  // bytes, 540 digits.
  ASSERT_EQ(pin.size(), 540u) << "a 2048-bit key is 270 bytes of DER";
  const tls::Cert ca = tls::MakeCert(tls::RsaKey(1), {.commonName = "Test CA"});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> der;
    std::string pin;
    bool accepted;
  };
  std::vector<std::uint8_t> truncated = tls::Der(tls::MakeCert(pinned));
  // Half the bytes are gone, so the outer length promises more than is there.
  truncated.resize(truncated.size() / 2);
  std::vector<std::uint8_t> trailing = tls::Der(tls::MakeCert(pinned));
  // The certificate in front is whole and holds the pinned key; the one extra byte is enough for a
  // refusal.
  trailing.push_back(0);
  // Dates, host name and signer do not count, and neither does the case of the pin's hex digits;
  // the mixed pin lowers the first 270 of its 540. An empty pin refuses even the good certificate,
  // so it never means that pinning is off.
  const std::vector<Case> cases = {
      {"the pinned key, signed by a CA", tls::Der(tls::MakeCert(pinned, {.issuer = ca, .issuerKey = tls::RsaKey(1)})),
       pin, true},
      {"self-signed", tls::Der(tls::MakeCert(pinned)), pin, true},
      {"expired", tls::Der(tls::MakeCert(pinned, {.notBeforeDays = -30, .notAfterDays = -1})), pin, true},
      {"another host name", tls::Der(tls::MakeCert(pinned, {.commonName = "elsewhere.invalid"})), pin, true},
      {"the pin in lower case", tls::Der(tls::MakeCert(pinned)), Lower(pin), true},
      {"the pin in mixed case", tls::Der(tls::MakeCert(pinned)), Lower(pin.substr(0, 270)) + pin.substr(270), true},
      {"another RSA key", tls::Der(tls::MakeCert(tls::RsaKey(1))), pin, false},
      {"an EC key", tls::Der(tls::MakeCert(tls::EcKey())), pin, false},
      {"garbage", {0x30, 0x82, 0x01, 0x00, 0xde, 0xad, 0xbe, 0xef}, pin, false},
      {"nothing", {}, pin, false},
      {"a truncated certificate", truncated, pin, false},
      {"bytes after the certificate", trailing, pin, false},
      {"an empty pin", tls::Der(tls::MakeCert(pinned)), "", false},
  };
  for (const Case& c : cases) {
    AcceptCertsWithKey handler(c.pin);
    EXPECT_EQ(handler.ValidateCertificate(c.der), c.accepted) << c.name;
  }
}

// A connection's certificate is checked on every request; what was read
// from one certificate is kept by its exact bytes, never carried to another.
TEST(PinningTest, EachCertificateIsJudgedByItsOwnKeyWhateverWasCheckedBefore) {
  const tls::Key pinned = tls::RsaKey(0);
  const std::string pin = tls::PublicKeyHex(pinned);
  const std::vector<std::uint8_t> good = tls::Der(tls::MakeCert(pinned));
  const std::vector<std::uint8_t> renewed = tls::Der(tls::MakeCert(pinned, {.notBeforeDays = 0, .notAfterDays = 730}));
  // The renewal must differ in its bytes, or accepting it below would show only that a known
  // certificate was recognised.
  ASSERT_NE(good, renewed);
  const std::vector<std::uint8_t> otherKey = tls::Der(tls::MakeCert(tls::RsaKey(1)));
  // The good certificate with one byte of its modulus changed: still a
  // certificate (nobody checks its signature), of the same size, with another key.
  std::vector<std::uint8_t> altered = good;
  std::vector<std::uint8_t> keyBytes;
  // Turns the pin back into bytes, two hex digits at a time, so that the key can be searched for
  // inside the certificate: 540 digits make 270 bytes.
  for (std::size_t i = 0; i + 1 < pin.size(); i += 2) keyBytes.push_back(std::stoi(pin.substr(i, 2), nullptr, 16));
  const auto at = std::search(altered.begin(), altered.end(), keyBytes.begin(), keyBytes.end());
  ASSERT_NE(at, altered.end());
  // Byte 135 of 270 lies inside the modulus, which takes up bytes 9 to 264. The headers and
  // lengths around it stay intact, so the certificate still parses and just its key differs.
  at[keyBytes.size() / 2] ^= 0x01;

  // `der` is a reference, so the vectors above must outlive the steps.
  struct Step {
    const char* name;
    const std::vector<std::uint8_t>& der;
    bool accepted;
  };
  // The order is the point: a repeat follows directly, then the good and the refused certificate
  // return after others were checked, so a result carried over from the previous step would show
  // up.
  const Step steps[] = {
      {"the pinned key", good, true},          {"the pinned key again", good, true},
      {"another key", otherKey, false},        {"one byte of the key changed", altered, false},
      {"a renewal of the pinned key", renewed, true}, {"the first certificate once more", good, true},
      {"another key once more", otherKey, false},
  };
  for (const Step& step : steps) {
    auto report = std::make_shared<AcceptCertsWithKey::Report>();
    // Each step makes a new handler, so a repeated certificate meets one that has checked nothing
    // itself. The report is shared with the test, which reads it after the verdict.
    AcceptCertsWithKey handler(pin, report);
    EXPECT_EQ(handler.ValidateCertificate(step.der), step.accepted) << step.name;
    EXPECT_EQ(report->matched, step.accepted) << step.name;
    // The report gives the key in lower-case hex, hence Lower on the pin. For a refused
    // certificate it must not name the pinned key.
    EXPECT_EQ(report->presentedKey == Lower(pin), step.accepted) << step.name;
  }
  AcceptCertsWithKey otherPin(tls::PublicKeyHex(tls::RsaKey(1)));
  EXPECT_FALSE(otherPin.ValidateCertificate(good)) << "the verdict belongs to the pin, not to the certificate alone";
  EXPECT_TRUE(otherPin.ValidateCertificate(otherKey));
}

TEST(PinningTest, TheBuildsPinIsTheDevelopmentCertificatesKey) {
  EXPECT_EQ(AcceptCertsWithKey::PUB_KEY, std::string(game::config::kPubKey));
  const tls::Cert cert = tls::LoadCertPem(LUNADRIFT_TEST_TLS_CERT);
  ASSERT_TRUE(cert) << "the build's certificate: " << LUNADRIFT_TEST_TLS_CERT;
  // Without arguments the handler uses the build's own pin. If the certificate and kPubKey drift
  // apart, this fails.
  AcceptCertsWithKey handler;
  EXPECT_TRUE(handler.ValidateCertificate(tls::Der(cert)));
}

// Drives the client by hand, since no engine frames run here: it pumps and sleeps a millisecond
// until the answer is ready or 120 seconds have passed. On a timeout it returns a response whose
// error says so, which the accepted cases print when they fail.
engine::net::HttpResponse Await(engine::net::HttpClient& client, const engine::Pending<engine::net::HttpResponse>& r) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!r.ready() && std::chrono::steady_clock::now() < giveUp) {
    client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return r.ready() ? r.value() : engine::net::HttpResponse{std::string("never finished"), {}, 0};
}

TEST(PinningTest, OverRealTlsOnlyTheKeyDecides) {
  const tls::Key pinned = tls::RsaKey(0);
  const std::string pin = tls::PublicKeyHex(pinned);
  struct Case {
    const char* name;
    tls::Key key;
    tls::Cert cert;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"the pinned key", pinned, tls::MakeCert(pinned), true},
      {"expired, the pinned key", pinned, tls::MakeCert(pinned, {.notBeforeDays = -30, .notAfterDays = -1}), true},
      {"another key", tls::RsaKey(1), tls::MakeCert(tls::RsaKey(1)), false},
      {"an EC key", tls::EcKey(), tls::MakeCert(tls::EcKey()), false},
  };
  for (const Case& c : cases) {
    // A new server and client for each case, so no open connection from an earlier case can stand
    // in for a fresh handshake.
    TestTlsServer server({.cert = c.cert, .key = c.key, .reply = {"HTTP/1.1 200 OK", "1"}});
    engine::net::HttpClient client;
    // The request takes ownership of the handler through the unique_ptr.
    const auto r = Await(client, client.Get(server.Url("/Lunadrift/getVersion.php?"),
                                            std::make_unique<AcceptCertsWithKey>(pin)));
    const game::ServerAnswer answer(r);
    if (c.accepted) {
      EXPECT_EQ(answer.kind(), game::ServerAnswer::Kind::kStatusCode) << c.name << ": " << r.error.value_or("");
    } else {
      EXPECT_EQ(answer.kind(), game::ServerAnswer::Kind::kTransportFailure) << c.name;
      EXPECT_FALSE(answer.isForbidden()) << c.name << ": a refused pin is never a 403";
      // The server saw no request target, so the refusal came before the URL was sent.
      EXPECT_TRUE(server.targets().empty()) << c.name;
    }
  }
}

// Sends one request from a task, as a feature does, and keeps its answer.
class Sender : public engine::Component {
 public:
  // The URL is taken by value so that the coroutine keeps its own copy while it is suspended; a
  // reference could dangle by the time the task resumes. `answer` is set last, and the test polls
  // it to learn that the exchange has ended.
  engine::Task Send(std::string url) {
    const engine::net::HttpResponse r = co_await game::SendRequest(*Engine().network, std::move(url));
    answer.emplace(r);
  }
  std::optional<game::ServerAnswer> answer;
};

class PinnedSceneTest : public testsupport::SceneFixture {};

TEST_F(PinnedSceneTest, ATaskSendsARealPinnedRequestAndReadsItsAnswerClass) {
  const tls::Cert cert = tls::LoadCertPem(LUNADRIFT_TEST_TLS_CERT);
  const tls::Key key = tls::LoadKeyPem(LUNADRIFT_TEST_TLS_KEY);
  if (!cert || !key) GTEST_SKIP() << "this build was given a certificate without its development key";
  // Replaces the fixture's network before the scene is built, so that Sender's requests go out
  // over real sockets.
  app().SetNetwork(std::make_unique<engine::net::RealNetwork>());
  // The route answers the page request that starts at rank 0 with two rows and everything else
  // with a 403, so one server serves both halves of the test.
  TestTlsServer server({.cert = cert, .key = key, .route = [](std::string_view target) {
                          return target.find("rankStart=0") != std::string_view::npos
                                     ? TestTlsServer::Reply{"HTTP/1.1 200 OK", "2\ntabbycat\t1500\nmoss\t900\n"}
                                     : TestTlsServer::Reply{"HTTP/1.1 403 Forbidden", ""};
                        }});
  Sender* sender = nullptr;
  Build("Online", [&sender](engine::Scene& s) { sender = &s.CreateObject("Sender").Add<Sender>(); });
  const std::string field = server.Url("/Lunadrift/getLeaderboardScoresByPage.php?");
  const std::vector<std::string> values = {"0"};
  sender->StartTask(sender->Send(game::BuildRequestUrl(
      field, protocol::Endpoint::kGetLeaderboardScoresByPage, values,
      game::BuildSecret(protocol::Endpoint::kGetLeaderboardScoresByPage))));
  // Frames go by while the exchange runs; the bound only stops a hang.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!sender->answer && std::chrono::steady_clock::now() < giveUp) {
    Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(sender->answer);
  EXPECT_EQ(sender->answer->kind(), game::ServerAnswer::Kind::kPayload) << sender->answer->transportError().value_or("");
  // The body ends in a newline, and the empty piece after it counts: the total, two rows and an
  // empty line make four.
  EXPECT_EQ(sender->answer->Lines().size(), 4u);

  // Must be emptied before the second request. Otherwise the loop would end at once and the check
  // below would read the first answer.
  sender->answer.reset();
  sender->StartTask(sender->Send(server.Url("/Lunadrift/getVersion.php?")));
  // Both waits share one deadline, so the second has what the first left of the 120 seconds.
  while (!sender->answer && std::chrono::steady_clock::now() < giveUp) {
    Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(sender->answer);
  // The key matched and the server itself refused, which is kept apart from the transport failure
  // that a wrong key gives.
  EXPECT_EQ(sender->answer->kind(), game::ServerAnswer::Kind::kForbidden);
}

}  // namespace
