// A corpus of hostile values in every field of every endpoint, each request
// correctly signed so that it reaches the endpoint: the answers stay within
// each endpoint's answer table, the server stays up, and no other row moves.
#include <regex>

#include "protocol/RequestHash.h"
#include "protocol/UrlEscape.h"
#include "tests/server/LiveServer.h"

namespace servertest {
namespace {

using BadInputTest = LiveServer;

// The game leaves numbers and some names unescaped: a hostile client escapes
// every value so that any byte gets through, and signs the values as the
// server reads them (unescaped).
std::string HostileQuery(ServerClient& client, Endpoint e, const std::vector<std::string>& values) {
  const protocol::EndpointInfo& info = protocol::Info(e);
  std::string query = info.leadingAmpersand ? "&" : "";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) query += "&";
    query += std::string(info.fields[i].name) + "=" + protocol::UrlEscape(values[i]);
  }
  return query + "&hash=" + protocol::RequestHash(values, client.Secret(e)) + client.Signature(e, values);
}

const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> corpus = {
      "' OR '1'='1",
      "'; DROP TABLE users; --",
      "\" OR 1=1 --",
      "reference1'--",
      "Robert'); DROP TABLE scores;--",
      "1; DELETE FROM scores",
      "%00",
      std::string("abc\0def", 7),
      "\xff\xfe\xc3\x28",
      "\xed\xa0\x80",
      "-1",
      "-99999999999999999999",
      "99999999999999999999999",
      "1e308",
      "-0",
      "NaN",
      "nan",
      "inf",
      "-Infinity",
      "0x10",
      "1,5",
      "",
      std::string(2000, '9'),
  };
  return corpus;
}

// The answers each endpoint may give to anything (the 403 for rankStart
// included).
bool Allowed(Endpoint e, const std::string& a) {
  static const std::regex rank("-?[0-9]+");
  static const std::regex ranks("-?[0-9]+\t-?[0-9]+");
  static const std::regex page("[0-9]+(\n[^\t\n]+\t[0-9.e+-]+){0,10}");
  static const std::regex code("[A-Za-z0-9]{12}");
  static const std::regex created("1\n[0-9a-f]{64}");
  switch (e) {
    case Endpoint::kUpdateScore: return a == "error" || a == "1" || a == "-1" || a == "-2";
    case Endpoint::kGetLeaderboardRanks: return std::regex_match(a, ranks);
    case Endpoint::kGetLeaderboardScoresByPage:
      return a == "<HTTP/1.1 403 Forbidden>" || std::regex_match(a, page);
    case Endpoint::kGetLeaderboardRankOneScore: return std::regex_match(a, rank);
    case Endpoint::kUsersList:
      return a == "error" || a == "1" || a == "-2" || a == "-3" || a == "-4" || std::regex_match(a, created);
    case Endpoint::kManualBackups: return a == "error" || a == "-1" || a == "-2" || std::regex_match(a, code);
    case Endpoint::kAutomaticBackups: return a == "error" || a == "1" || a == "-2";
    case Endpoint::kImportBackup:
    case Endpoint::kImportCollectibles: return a == "-1" || a == "-2";
    case Endpoint::kGetVersion: return a == "1.0";
    case Endpoint::kSubmitRun: return a == "1" || a == "0" || a == "-1";
  }
  return false;
}

TEST_F(BadInputTest, HostileValuesInEveryFieldChangeNothingElse) {
  ASSERT_EQ(game->UserName("reference1"), "1");
  ASSERT_EQ(game->Upload("reference1", 5000), "1");
  ASSERT_EQ(game->UserName("probecat1"), "1");
  const std::string code = game->Export("reference1");
  ASSERT_EQ(code.size(), 12u);

  Record record;
  const std::map<Endpoint, std::vector<std::string>> base = {
      {Endpoint::kUpdateScore, {"probecat1", "10"}},
      {Endpoint::kGetLeaderboardRanks, {"10", "10", "probecat1"}},
      {Endpoint::kGetLeaderboardScoresByPage, {"0"}},
      {Endpoint::kGetLeaderboardRankOneScore, {"10", "probecat1"}},
      {Endpoint::kUsersList, {"probecat1", "probecat1"}},
      {Endpoint::kManualBackups, Game::BackupValues("probecat1", record, false)},
      {Endpoint::kAutomaticBackups, Game::BackupValues("probecat1", record, true)},
      {Endpoint::kImportBackup, {"probecat1", "probecat1", "ABCDEFGHIJKL"}},
      {Endpoint::kImportCollectibles, {"probecat1", "ABCDEFGHIJKL"}},
  };
  int requests = 0;
  for (const auto& [endpoint, values] : base) {
    for (std::size_t field = 0; field < values.size(); ++field) {
      for (const std::string& hostile : Corpus()) {
        std::vector<std::string> v = values;
        v[field] = hostile;
        const std::string answer = Shown(game->client().CallWithQuery(endpoint, HostileQuery(game->client(), endpoint, v)));
        ++requests;
        ASSERT_TRUE(Allowed(endpoint, answer))
            << protocol::Info(endpoint).file << " field " << protocol::Info(endpoint).fields[field].name
            << " value #" << (&hostile - Corpus().data()) << ": " << answer.substr(0, 200);
      }
    }
  }
  EXPECT_GT(requests, 1000);

  // Overlong values (64 KiB) do not get past the header limit; doubled
  // fields and a raw NUL escape are refused before any endpoint runs.
  ServerClient& client = game->client();
  // The server answers 431 and closes; a client still sending its 64 KiB
  // may see that, or only the closed connection.
  const std::string overlong = game->Call(Endpoint::kUpdateScore, {std::string(65536, 'A'), "1"});
  EXPECT_TRUE(overlong == "<HTTP/1.1 431 Request Header Fields Too Large>" ||
              overlong.find("Send failure") != std::string::npos ||
              overlong.find("Recv failure") != std::string::npos)
      << overlong;
  const std::string good = client.Query(Endpoint::kUpdateScore, {"probecat1", "10"});
  EXPECT_EQ(Shown(client.CallWithQuery(Endpoint::kUpdateScore, "username=probecat2&" + good)),
            "<HTTP/1.1 403 Forbidden>");
  EXPECT_EQ(Shown(client.CallWithQuery(Endpoint::kUpdateScore, "username=probecat1%00&score=10&hash=" +
                                                                   good.substr(good.rfind("hash=") + 5))),
            "<HTTP/1.1 403 Forbidden>");

  // probecat1 may hold what the corpus holds of real scores ("-0" is 0);
  // nobody else's row moved.
  EXPECT_EQ(game->Page(0).substr(0, game->Page(0).find('\n', 2)), "2\nreference1\t5000");
  EXPECT_EQ(game->RankOne(5000, "reference1"), "1");
  EXPECT_EQ(game->UserName("reference1"), "-2") << "still registered";
  EXPECT_EQ(game->Import("reference1", "", code).substr(0, 12), "1\nreference1") << "its export is intact";
  EXPECT_EQ(game->Version(), "1.0");
}

}  // namespace
}  // namespace servertest
