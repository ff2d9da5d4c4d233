// --check-online: the report and its exit code against a loopback TLS
// server, and the flag as the executable takes it.
#include "game/online/OnlineCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/LoopbackSocket.h"
#include "tests/support/TestTlsServer.h"

namespace {

namespace tls = testsupport::tls;
using testsupport::TestTlsServer;

// The tests run the online check against a TLS server on the loopback address and compare its JSON
// report and exit code with what that server was set up to do. Loopback builds settings whose
// probe and server addresses are both local, RunCheck runs the check and parses its line, and each
// test then varies the key, the port or the probe address. The last test runs the built
// executable, whose configured addresses may or may not answer.
game::OnlineCheckSettings Loopback(std::string versionUrl, std::string pin) {
  return {"127.0.0.1", "127.0.0.1", std::move(versionUrl), std::move(pin), 2.0};
}

// Hands back the report and puts the exit code into the reference argument. Output that is not
// JSON makes the parse throw, which fails the calling test.
nlohmann::json RunCheck(const game::OnlineCheckSettings& settings, int& exitCode) {
  std::ostringstream out;
  exitCode = game::RunOnlineCheck(settings, out);
  const std::string line = out.str();
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one line: " << line;
  return nlohmann::json::parse(line);
}

TEST(OnlineCheckTest, EverythingAnsweringWithTheRightKeyExitsZero) {
  // The certificate, the server's key and the pinned key all come from RSA key 0, so the pin must
  // match.
  TestTlsServer server({.cert = tls::MakeCert(tls::RsaKey(0)), .key = tls::RsaKey(0), .reply = {"HTTP/1.1 200 OK", "1.5"}});
  int code = -1;
  const nlohmann::json j = RunCheck(Loopback(server.Url("/Lunadrift/getVersion.php?"), tls::PublicKeyHex(tls::RsaKey(0))), code);
  EXPECT_EQ(code, 0) << j.dump();
  EXPECT_TRUE(j["ok"].get<bool>());
  EXPECT_TRUE(j["probe"]["answered"].get<bool>());
  // Even a loopback ping, which can take less than a millisecond, has to be reported as at least
  // 1.
  EXPECT_GE(j["server"]["timeMs"].get<int>(), 1);
  EXPECT_TRUE(j["request"]["pinMatched"].get<bool>());
  EXPECT_TRUE(j["request"]["transportError"].is_null());
  EXPECT_EQ(j["request"]["status"], 200);
  EXPECT_EQ(j["request"]["body"], "1.5");
  EXPECT_TRUE(j["pingMechanism"].is_string());
}

TEST(OnlineCheckTest, AnotherKeyOrNoServerExitsThreeAndSaysWhy) {
  // The server holds key 1 while the settings pin key 0, so it answers but presents the wrong key.
  TestTlsServer server({.cert = tls::MakeCert(tls::RsaKey(1)), .key = tls::RsaKey(1)});
  int code = -1;
  nlohmann::json j = RunCheck(Loopback(server.Url("/Lunadrift/getVersion.php?"), tls::PublicKeyHex(tls::RsaKey(0))), code);
  EXPECT_EQ(code, game::kOnlineCheckFailed);
  EXPECT_FALSE(j["request"]["pinMatched"].get<bool>());
  // Two RSA-2048 keys: their hex starts alike (the DER header), their
  // fingerprints do not; each is the SHA-256 of the DER key.
  EXPECT_EQ(j["request"]["presentedKey"], game::KeyFingerprint(tls::PublicKeyHex(tls::RsaKey(1))));
  EXPECT_EQ(j["request"]["pinnedKey"], game::KeyFingerprint(tls::PublicKeyHex(tls::RsaKey(0))));
  EXPECT_NE(j["request"]["presentedKey"], j["request"]["pinnedKey"]);
  EXPECT_EQ(tls::PublicKeyHex(tls::RsaKey(1)).substr(0, 16), tls::PublicKeyHex(tls::RsaKey(0)).substr(0, 16))
      << "why a prefix told support nothing";
  // A fixed digest checks the fingerprint independently of the code under test: the hex is decoded
  // first, and the two bytes are hashed, not the four characters.
  EXPECT_EQ(game::KeyFingerprint("00ff"), "06:EB:7D:6A:69:EE:19:E5:FB:DF:74:90:18:D3:D2:AB:FA:04:BC:BD:13:65:DB:31:2E:B8:6D:C7:16:93:89:B8")
      << "sha256 of the bytes 00 ff";
  // A character that is no hexadecimal digit gives an empty fingerprint.
  EXPECT_EQ(game::KeyFingerprint("0g"), "");
  EXPECT_TRUE(j["request"]["transportError"].is_string());

  // Nobody listens on this port, so no key is ever presented. The pin result is then null, which
  // keeps "not compared" apart from the false of a wrong key.
  const std::string closed = "https://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/v?";
  j = RunCheck(Loopback(closed, tls::PublicKeyHex(tls::RsaKey(0))), code);
  EXPECT_EQ(code, game::kOnlineCheckFailed);
  EXPECT_TRUE(j["request"]["pinMatched"].is_null()) << "no certificate was presented";
  EXPECT_TRUE(j["request"]["transportError"].is_string());
}

TEST(OnlineCheckTest, ALostProbeLeavesTheServerUnpinged) {
  int code = -1;
  game::OnlineCheckSettings settings = Loopback("https://127.0.0.1:" +
                                                    std::to_string(testsupport::ClosedLoopbackPort()) + "/v?",
                                                "00");
  // This is no valid address, so the probe fails without depending on the network. The server
  // address is still loopback, and its "pinged" being false shows that a lost probe ends the
  // pinging early.
  settings.probeAddress = "not-an-address";
  const nlohmann::json j = RunCheck(settings, code);
  EXPECT_EQ(code, game::kOnlineCheckFailed);
  EXPECT_FALSE(j["probe"]["answered"].get<bool>());
  EXPECT_TRUE(j["probe"]["failure"].is_string());
  EXPECT_FALSE(j["server"]["pinged"].get<bool>());
}

TEST(OnlineCheckTest, TheExecutablePrintsOneJsonLineAndExitsZeroOrThree) {
  // The build's own addresses: whether a score server runs there is not ours
  // to know, so both outcomes are fine; the form is what is checked.
  const std::string cmd = std::string(LUNADRIFT_EXE) + " --check-online --timeout 1 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof(buf), p)) out.append(buf, n);
  const int status = pclose(p);
  // pclose returns a wait status, not the exit code. A process ended by a signal becomes -1, which
  // neither accepted outcome matches.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_TRUE(code == 0 || code == game::kOnlineCheckFailed) << code;
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  const nlohmann::json j = nlohmann::json::parse(out);
  // Whichever way the check went, the report and the exit code must agree.
  EXPECT_EQ(j["ok"].get<bool>(), code == 0);
  // A timeout that is no number is a usage error with its own exit code 2, distinct from a check
  // that ran and failed.
  const std::string bad = std::string(LUNADRIFT_EXE) + " --check-online --timeout soon >/dev/null 2>&1";
  const int badStatus = std::system(bad.c_str());
  EXPECT_EQ(WIFEXITED(badStatus) ? WEXITSTATUS(badStatus) : -1, 2);
}

}  // namespace
