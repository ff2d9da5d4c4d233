// Account keys through the real server, on both back ends: a new username's
// key, the requests that act for an account refused without its owner's
// signature (a rename of someone else, an import that takes someone else's
// scores, a captured request sent again, a signature moved to other values),
// the key moving with an import, and accounts without a key working as
// before until an admin issues one.
#include <gtest/gtest.h>

#include <pqxx/pqxx>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/AccountSig.h"
#include "protocol/Query.h"
#include "protocol/RequestHash.h"
#include "server/store/SqliteDb.h"
#include "tests/server/LiveServer.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RawHttps.h"

namespace servertest {
namespace {

const std::string kForbidden = "<HTTP/1.1 403 Forbidden>";

std::vector<std::string> Lines(const std::string& body) {
  std::vector<std::string> lines;
  std::stringstream in(body);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The number after `series ` on the metrics page, 0 when the series is absent.
double Metric(const std::string& page, const std::string& series) {
  const std::size_t at = page.find("\n" + series + " ");
  if (at == std::string::npos) return 0;
  return std::atof(page.c_str() + at + series.size() + 2);
}

class AccountKeyTest : public BackendServer {
 protected:
  AccountKeyTest() : BackendServer({{"admin_port", "0"}}) {}

  // Another device: a client of its own that holds only the keys it was
  // given or learns (an attacker holds none of the players').
  std::unique_ptr<ServerClient> Device() {
    auto device = std::make_unique<ServerClient>(server.baseUrl());
    device->UseKeys(std::make_shared<testsupport::AccountKeys>());
    device->SetClock([this] { return server.clock(); });
    return device;
  }
  static std::string Body(ServerClient& c, Endpoint e, const std::vector<std::string>& values) {
    return Shown(c.Call(e, values));
  }
  // The query with the account signature fields at `ts`, signed with `key`.
  static std::string SignedQuery(ServerClient& c, Endpoint e, const std::vector<std::string>& values,
                                 const std::string& key, std::int64_t ts) {
    return protocol::BuildQuery(protocol::Info(e), values, c.Secret(e)) +
           protocol::SignatureQuery(key, protocol::Info(e), values, ts);
  }
  double Refused(const std::string& reason) {
    const std::string page = testsupport::RawGet(server.adminPort(), "/metrics", {"", "", false, true}).body;
    return Metric(page, "lunadrift_refused_total{reason=\"" + reason + "\"}");
  }
  // Takes the user's key away in the database, as for a user made before
  // keys were issued.
  void MakeKeyless(const std::string& name) {
    if (GetParam() == Backend::kSqlite) {
      server::sqlite::Connection db(server.database(), server::sqlite::OpenOptions{false, false, 5000});
      db.Prepare("UPDATE users SET account_key = NULL WHERE name = ?1").Bind(1, name).Run();
    } else {
      pqxx::connection conn(services.postgres()->FullConninfo());
      pqxx::work tx(conn);
      tx.exec_params("UPDATE users SET account_key = NULL WHERE lower(name) = lower($1)", name);
      tx.commit();
    }
  }
};

TEST_P(AccountKeyTest, ANewNameGetsAKeyAndNoOtherDeviceActsForIt) {
  auto owner = Device();
  auto thief = Device();
  const std::string created = Body(*owner, Endpoint::kUsersList, {"VictimCat1", ""});
  ASSERT_TRUE(std::regex_match(created, std::regex("1\n[0-9a-f]{64}"))) << created;
  ASSERT_EQ(Body(*owner, Endpoint::kUpdateScore, {"VictimCat1", "1500"}), "1");
  ASSERT_EQ(Body(*thief, Endpoint::kUsersList, {"ThiefCat1", ""}).substr(0, 2), "1\n");
  ASSERT_EQ(Body(*thief, Endpoint::kUpdateScore, {"ThiefCat1", "10"}), "1");
  const std::string stolenKey = thief->keys().KeyOf("ThiefCat1");
  const double refusedBefore = Refused("signature");

  // Every request that acts for the victim, unsigned and then signed with
  // the thief's own key.
  const std::string code = Body(*thief, Endpoint::kManualBackups, Game::BackupValues("ThiefCat1", Record{}, false));
  ASSERT_EQ(code.size(), 12u) << code;
  const std::vector<std::pair<Endpoint, std::vector<std::string>>> actsForVictim = {
      {Endpoint::kUsersList, {"ThiefCat2", "VictimCat1"}},          // rename the victim
      {Endpoint::kImportBackup, {"ThiefCat1", "VictimCat1", code}},  // merge the victim's scores into one's own
      {Endpoint::kUpdateScore, {"VictimCat1", "1000000"}},
      {Endpoint::kManualBackups, Game::BackupValues("VictimCat1", Record{}, false)},
      {Endpoint::kAutomaticBackups, Game::BackupValues("VictimCat1", Record{}, true)},
      {Endpoint::kImportCollectibles, {"VictimCat1", "ABCDEFGHIJKL"}},
  };
  for (const bool withThiefsKey : {false, true}) {
    if (withThiefsKey) thief->keys().Set("VictimCat1", stolenKey);
    for (const auto& [endpoint, values] : actsForVictim) {
      EXPECT_EQ(Body(*thief, endpoint, values), kForbidden)
          << protocol::Info(endpoint).file << (withThiefsKey ? " signed with the thief's key" : " unsigned");
    }
  }
  EXPECT_EQ(Refused("signature") - refusedBefore, 2.0 * static_cast<double>(actsForVictim.size()));

  // Nothing moved: the victim keeps its name, score and uploads; the
  // thief's code was not used up by the refused import.
  EXPECT_EQ(game->RankOne(1500, "VictimCat1"), "1");
  EXPECT_EQ(game->UserName("VictimCat1"), "-2") << "still taken by its owner";
  EXPECT_EQ(Body(*owner, Endpoint::kUpdateScore, {"VictimCat1", "1600"}), "1");
  EXPECT_EQ(Lines(Body(*thief, Endpoint::kImportBackup, {"ThiefCat1", "", code})).size(),
            protocol::kImportReplyLines + 1);
  EXPECT_EQ(game->RankOne(1600, "ThiefCat1"), "-1");

  // The admin's export of the player's data says there is a key, never what it is.
  const auto exported = server.Admin({"user", "export", "VictimCat1"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_NE(exported.out.find("\"hasAccountKey\": true"), std::string::npos) << exported.out;
  EXPECT_EQ(exported.out.find(owner->keys().KeyOf("VictimCat1")), std::string::npos);
}

TEST_P(AccountKeyTest, ACapturedRequestCountsOnceAndOnlyWithinTenMinutes) {
  auto owner = Device();
  ASSERT_EQ(Body(*owner, Endpoint::kUsersList, {"ReplayCat1", ""}).substr(0, 2), "1\n");
  const std::string key = owner->keys().KeyOf("ReplayCat1");
  const double replaysBefore = Refused("signature_replay");

  // One upload, captured and sent twelve times: the first is kept.
  const std::string upload = owner->Query(Endpoint::kUpdateScore, {"ReplayCat1", "700"});
  EXPECT_EQ(Shown(owner->CallWithQuery(Endpoint::kUpdateScore, upload)), "1");
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Shown(owner->CallWithQuery(Endpoint::kUpdateScore, upload)), kForbidden);
  EXPECT_EQ(Refused("signature_replay") - replaysBefore, 11);
  EXPECT_EQ(Lines(game->Page(0)).front(), "1") << "one kept score: " << game->Page(0);

  // The same upload signed again later is a new request.
  EXPECT_EQ(Body(*owner, Endpoint::kUpdateScore, {"ReplayCat1", "700"}), "1");

  // A ts more than ten minutes from the server's clock, either way.
  const std::int64_t now = server.clock();
  const double staleBefore = Refused("signature_time");
  for (const std::int64_t off : {-protocol::kSignatureWindowMs - 1, protocol::kSignatureWindowMs + 1}) {
    EXPECT_EQ(Shown(owner->CallWithQuery(Endpoint::kUpdateScore,
                                         SignedQuery(*owner, Endpoint::kUpdateScore, {"ReplayCat1", "800"}, key, now + off))),
              kForbidden)
        << off;
  }
  EXPECT_EQ(Shown(owner->CallWithQuery(Endpoint::kUpdateScore, SignedQuery(*owner, Endpoint::kUpdateScore,
                                                                            {"ReplayCat1", "800"}, key,
                                                                            now - protocol::kSignatureWindowMs))),
            "1")
      << "at the window's edge";
  EXPECT_EQ(Refused("signature_time") - staleBefore, 2);

  // A rename captured, and sent again eight days later after the owner took
  // the old name back.
  const std::string rename = owner->Query(Endpoint::kUsersList, {"ReplayCat2", "ReplayCat1"});
  EXPECT_EQ(Shown(owner->CallWithQuery(Endpoint::kUsersList, rename)), "1");
  server.AdvanceClock(8 * kDay);
  owner->keys().Set("ReplayCat2", key);
  EXPECT_EQ(Body(*owner, Endpoint::kUsersList, {"ReplayCat1", "ReplayCat2"}), "1");
  EXPECT_EQ(Shown(owner->CallWithQuery(Endpoint::kUsersList, rename)), kForbidden);
  EXPECT_EQ(game->RankOne(800, "ReplayCat1"), "1") << "the name stayed";
}

TEST_P(AccountKeyTest, ASignatureDoesNotCoverValuesThatJoinToTheSameText) {
  auto device = Device();
  ASSERT_EQ(Body(*device, Endpoint::kUsersList, {"CatFan99", ""}).substr(0, 2), "1\n");
  ASSERT_EQ(Body(*device, Endpoint::kUsersList, {"CatFan", ""}).substr(0, 2), "1\n");
  // One key for both, so only the signed text can tell the two apart.
  ASSERT_EQ(server.Admin({"issue-key", "CatFan"}).exitCode, 0);
  const std::string key = device->keys().KeyOf("CatFan99");
  const auto& info = protocol::Info(Endpoint::kUpdateScore);
  const std::vector<std::string> sent = {"CatFan99", "1500"};
  const std::vector<std::string> moved = {"CatFan", "991500"};
  ASSERT_EQ(protocol::RequestHash(sent, device->Secret(Endpoint::kUpdateScore)),
            protocol::RequestHash(moved, device->Secret(Endpoint::kUpdateScore)))
      << "the request hash alone does not tell them apart";
  EXPECT_NE(protocol::AccountSignature(key, info, sent, 1), protocol::AccountSignature(key, info, moved, 1));

  // Through the server: the captured request's hash, ts and sig on the other values.
  const auto setKey = server.Admin({"issue-key", "CatFan99"});
  ASSERT_EQ(setKey.exitCode, 0);
  const std::string shared = setKey.out.substr(0, 64);
  const std::int64_t ts = server.clock();
  const std::string captured = SignedQuery(*device, Endpoint::kUpdateScore, sent, shared, ts);
  std::string forged = captured;
  forged.replace(forged.find("username=CatFan99"), 17, "username=CatFan");
  forged.replace(forged.find("score=1500"), 10, "score=991500");
  ASSERT_NE(forged.find("&sig="), std::string::npos);
  EXPECT_EQ(Shown(device->CallWithQuery(Endpoint::kUpdateScore, forged)), kForbidden);
  EXPECT_EQ(Shown(device->CallWithQuery(Endpoint::kUpdateScore, captured)), "1");
  EXPECT_EQ(game->RankOne(991500, "CatFan"), "-1");
}

TEST_P(AccountKeyTest, AnImportHandsTheKeyToTheNewDeviceAndMergesOnlyWithTheOldNamesKey) {
  auto phone = Device();
  auto tablet = Device();
  ASSERT_EQ(Body(*phone, Endpoint::kUsersList, {"MoveCat1", ""}).substr(0, 2), "1\n");
  ASSERT_EQ(Body(*phone, Endpoint::kUpdateScore, {"MoveCat1", "900"}), "1");
  ASSERT_EQ(Body(*tablet, Endpoint::kUsersList, {"TabletCat1", ""}).substr(0, 2), "1\n");
  ASSERT_EQ(Body(*tablet, Endpoint::kUpdateScore, {"TabletCat1", "400"}), "1");
  const std::string code = Body(*phone, Endpoint::kManualBackups, Game::BackupValues("MoveCat1", Record{}, false));
  ASSERT_EQ(code.size(), 12u) << code;

  // The tablet imports onto its own account, signed with that account's key.
  const auto lines = Lines(Body(*tablet, Endpoint::kImportBackup, {"MoveCat1", "TabletCat1", code}));
  ASSERT_EQ(lines.size(), protocol::kImportReplyLines + 1);
  EXPECT_EQ(lines.back(), phone->keys().KeyOf("MoveCat1")) << "the account's key, after the 26 lines";
  EXPECT_EQ(game->RankOne(400, "MoveCat1"), "2") << "merged";
  EXPECT_EQ(Body(*tablet, Endpoint::kUpdateScore, {"MoveCat1", "1200"}), "1") << "the tablet acts for it now";
  EXPECT_EQ(Body(*phone, Endpoint::kUpdateScore, {"MoveCat1", "1300"}), "1") << "and the phone still does";
}

TEST_P(AccountKeyTest, AnAccountWithoutAKeyWorksUnsignedUntilAnAdminIssuesOne) {
  auto device = Device();
  ASSERT_EQ(Body(*device, Endpoint::kUsersList, {"OldCat11", ""}).substr(0, 2), "1\n");
  ASSERT_EQ(Body(*device, Endpoint::kUsersList, {"OldCat22", ""}).substr(0, 2), "1\n");
  MakeKeyless("OldCat11");
  MakeKeyless("OldCat22");
  auto legacy = Device();  // holds no key, as a game from before keys
  EXPECT_NE(server.Admin({"user", "show", "OldCat11"}).out.find("account key   no"), std::string::npos);
  EXPECT_EQ(Body(*legacy, Endpoint::kUpdateScore, {"OldCat11", "300"}), "1");
  EXPECT_EQ(Body(*legacy, Endpoint::kUpdateScore, {"OldCat22", "200"}), "1");
  EXPECT_EQ(Body(*legacy, Endpoint::kAutomaticBackups, Game::BackupValues("OldCat11", Record{}, true)), "1");
  EXPECT_EQ(Body(*legacy, Endpoint::kUsersList, {"OldCat33", "OldCat22"}), "1") << "renamed unsigned";
  const std::string code = Body(*legacy, Endpoint::kManualBackups, Game::BackupValues("OldCat11", Record{}, false));
  ASSERT_EQ(code.size(), 12u) << code;
  const auto lines = Lines(Body(*legacy, Endpoint::kImportBackup, {"OldCat11", "OldCat33", code}));
  EXPECT_EQ(lines.size(), protocol::kImportReplyLines) << "no key to hand on";
  EXPECT_EQ(game->RankOne(200, "OldCat11"), "2") << "merged unsigned";

  const auto issued = server.Admin({"issue-key", "OldCat11"});
  ASSERT_EQ(issued.exitCode, 0) << issued.err;
  ASSERT_TRUE(std::regex_match(issued.out, std::regex("[0-9a-f]{64}\n"))) << issued.out;
  EXPECT_EQ(server.log().find(issued.out.substr(0, 64)), std::string::npos) << "never logged";
  EXPECT_EQ(Body(*legacy, Endpoint::kUpdateScore, {"OldCat11", "350"}), kForbidden);
  legacy->keys().Set("OldCat11", issued.out.substr(0, 64));
  EXPECT_EQ(Body(*legacy, Endpoint::kUpdateScore, {"OldCat11", "350"}), "1");
  EXPECT_EQ(server.Admin({"issue-key", "NobodyCat1"}).exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountKeyTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testsupport::BackendName);

}  // namespace
}  // namespace servertest
