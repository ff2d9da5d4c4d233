// The request checks every signed endpoint runs before its handler, and a
// seeded fuzz run of the query parser and checks (a million inputs).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/Query.h"
#include "protocol/RequestHash.h"
#include "server/http/Router.h"
#include "tests/support/ServerProcess.h"

namespace server {
namespace {

using protocol::Endpoint;

const protocol::Secrets& TestSecrets() {
  static const protocol::Secrets secrets = protocol::LoadSecretsFile(testsupport::ServerProcess::SecretsPath()).value();
  return secrets;
}

std::string GameQuery(Endpoint e, const std::vector<std::string>& values) {
  return protocol::BuildQuery(protocol::Info(e), values, TestSecrets().For(e));
}

TEST(RequestCheckTest, AcceptsWhatTheGameSendsWithValuesUnescaped) {
  const auto& info = protocol::Info(Endpoint::kImportBackup);
  const auto query = GameQuery(Endpoint::kImportBackup, {"Cat Fan+1", "old&name=", "Ab12Cd34Ef56"});
  ASSERT_EQ(query.front(), '&');
  auto request = CheckQuery(info, query, TestSecrets());
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Value("username"), "Cat Fan+1");
  EXPECT_EQ(request->Value("oldusername"), "old&name=");
  EXPECT_EQ(request->Value("code"), "Ab12Cd34Ef56");
}

TEST(RequestCheckTest, RefusesForgedMissingDoubledAndMalformed) {
  const auto& info = protocol::Info(Endpoint::kUpdateScore);
  const std::string secret = TestSecrets().For(Endpoint::kUpdateScore);
  const std::string good = GameQuery(Endpoint::kUpdateScore, {"Cat Fan", "1500"});
  const std::string hashOfGood = good.substr(good.rfind("hash=") + 5);
  const std::string forged = std::string(64, '0');
  // The hash over the escaped value ("Cat+Fan") instead of the value.
  const std::string escapedHash = protocol::RequestHash(std::vector<std::string>{"Cat+Fan", "1500"}, secret);
  const std::string wrongSecret = protocol::RequestHash(std::vector<std::string>{"Cat Fan", "1500"},
                                                        TestSecrets().For(Endpoint::kGetLeaderboardRanks));
  const struct {
    const char* what;
    std::string query;
  } cases[] = {
      {"forged hash", "username=Cat+Fan&score=1500&hash=" + forged},
      {"hash over the escaped values", "username=Cat+Fan&score=1500&hash=" + escapedHash},
      {"another endpoint's secret", "username=Cat+Fan&score=1500&hash=" + wrongSecret},
      {"upper-case hash", "username=Cat+Fan&score=1500&hash=" + [&] {
         std::string h = hashOfGood;
         for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return h;
       }()},
      {"missing field", "username=Cat+Fan&hash=" + hashOfGood},
      {"missing hash", "username=Cat+Fan&score=1500"},
      {"doubled field", "username=Cat+Fan&score=1500&score=1500&hash=" + hashOfGood},
      {"doubled hash", good + "&hash=" + hashOfGood},
      {"malformed escape", "username=Cat%2&score=1500&hash=" + hashOfGood},
      {"score changed after signing", "username=Cat+Fan&score=15000&hash=" + hashOfGood},
      {"empty", ""},
  };
  ASSERT_TRUE(CheckQuery(info, good, TestSecrets()));
  for (const auto& c : cases) EXPECT_FALSE(CheckQuery(info, c.query, TestSecrets())) << c.what;
  // Fields an endpoint does not have are ignored, wherever they stand.
  EXPECT_TRUE(CheckQuery(info, "extra=1&" + good + "&more=%41", TestSecrets()));
}

// Mutates the game's queries byte by byte and feeds raw noise: the parser
// and checks never crash, and whatever passes carries the signed values.
TEST(RequestCheckTest, FuzzedQueriesNeverCrashOrPassUnsigned) {
  std::mt19937_64 rng(20260101);
  const std::vector<std::pair<Endpoint, std::vector<std::string>>> seeds = {
      {Endpoint::kUpdateScore, {"tabbycat", "1500"}},
      {Endpoint::kGetLeaderboardRanks, {"12", "1500", "tabbycat"}},
      {Endpoint::kGetLeaderboardScoresByPage, {"10"}},
      {Endpoint::kUsersList, {"New Name%", "old"}},
      {Endpoint::kImportCollectibles, {"", "ABCDEF123456"}},
  };
  const std::string alphabet = "&=%+#?abcAZ09 \x00\xff\x7f\t\n%2%zz%41";
  std::size_t accepted = 0;
  constexpr int kInputs = 1'000'000;
  for (int i = 0; i < kInputs; ++i) {
    const auto& [endpoint, values] = seeds[static_cast<std::size_t>(i) % seeds.size()];
    const auto& info = protocol::Info(endpoint);
    std::string query;
    if (i % 10 == 0) {
      query.resize(rng() % 64);
      for (char& c : query) c = static_cast<char>(rng() & 0xff);
    } else {
      query = GameQuery(endpoint, values);
      const int edits = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < edits && !query.empty(); ++k) {
        const std::size_t at = rng() % query.size();
        switch (rng() % 3) {
          case 0: query[at] = alphabet[rng() % alphabet.size()]; break;
          case 1: query.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
          default: query.erase(at, 1); break;
        }
      }
    }
    (void)protocol::ParseQuery(query);
    auto request = CheckQuery(info, query, TestSecrets());
    if (!request) continue;
    ++accepted;
    // The hash covers every value: a query that passes carries exactly the
    // values that were signed, however they are spelled.
    ASSERT_EQ(request->values, values) << query;
  }
  // Mutations that only touch ignored text or re-spell an escape still pass;
  // most do not.
  EXPECT_LT(accepted, static_cast<std::size_t>(kInputs / 4));
}

}  // namespace
}  // namespace server
