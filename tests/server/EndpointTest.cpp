// Every endpoint's answers through real HTTPS on loopback, with the requests
// built by the game's own query builder.
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "game/online/AcceptCertsWithKey.h"
#include "protocol/RequestHash.h"
#include "tests/server/LiveServer.h"

namespace servertest {
namespace {

// Each case runs on both back ends: SQLite, and PostgreSQL with Redis.
class EndpointTest : public BackendServer {};

// Splits on line feeds. A final line feed adds no empty entry, and an empty body gives an empty
// vector, so callers check the size before indexing, or use front() where a first line is
// expected.
std::vector<std::string> Lines(const std::string& body) {
  std::vector<std::string> lines;
  std::stringstream in(body);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every request of these tests goes the game's way (its URL builder, its
// compiled-in secrets, its HTTP client with the pinned key): a game built
// from this tree uploads to a server configured from the same tree.
TEST_P(EndpointTest, TheGameOfThisTreeUploadsAScoreWithItsPinnedKey) {
  ASSERT_EQ(game->UserName("firstgame1"), "1");
  EXPECT_EQ(game->Upload("firstgame1", 1500), "1");
  EXPECT_EQ(game->Ranks(1500, 1500, "firstgame1"), "1\t1");

  // A second network client is used so that the pin can be wrong: 540 letters A in place of the
  // server's key. The request itself needs no signature, so the key is what makes it fail.
  engine::net::RealNetwork network;
  auto wrongPin = network.Get(server.baseUrl() + "/Lunadrift/getVersion.php?",
                              std::make_unique<game::AcceptCertsWithKey>(std::string(540, 'A')));
  // The wait is on the real clock, not the server's adjustable one. The reply makes progress only
  // while Pump is called, and value() may be read only once ready() is true.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!wrongPin.ready() && std::chrono::steady_clock::now() < giveUp) network.Pump();
  ASSERT_TRUE(wrongPin.ready());
  EXPECT_TRUE(wrongPin.value().error) << "another key than the server's is refused";
}

// Follows one account through its names. The answers seen here are 1 for done, -2 for a taken
// name, -3 for a rename too soon, -4 for a banned account and "error" for a malformed name.
TEST_P(EndpointTest, UsernamesAreUniqueIgnoringCaseAndRenamedEverySevenDays) {
  EXPECT_EQ(game->UserName("CatFan99"), "1");
  EXPECT_EQ(game->UserName("catfan99"), "-2") << "taken, in any letter case";
  // SomeoneElse1 is not registered, so there is nothing to rename and the request is treated as a
  // new registration, which then collides with CatFan99.
  EXPECT_EQ(game->UserName("CATFAN99", "SomeoneElse1"), "-2") << "an unregistered old name creates";
  EXPECT_EQ(game->UserName("CatFan99", "CatFan99"), "1") << "keeping one's own name";
  // The rows break the form in different ways: a space, 5 letters, 21 letters, nothing at all, a
  // letter outside ASCII and an underscore.
  for (const char* bad : {"Cat Fan", "short", "abcdefghijklmnopqrstu", "", "caté123", "tabby_cat"}) {
    EXPECT_EQ(game->UserName(bad), "error") << bad;
  }
  EXPECT_EQ(game->UserName("OtherCat1"), "1");
  EXPECT_EQ(game->UserName("OtherCat1", "CatFan99"), "-2") << "renaming onto a taken name";

  // The first rename needs no wait; the next one a full 7 days.
  EXPECT_EQ(game->UserName("TabbyCat7", "CatFan99"), "1");
  EXPECT_EQ(game->UserName("CatFan99"), "1") << "the old name is free again";
  // The clock stops one millisecond short of 7 days and the next step adds that millisecond, so
  // the boundary itself counts as long enough. This needs a server clock that stands still between
  // the calls.
  server.AdvanceClock(7 * kDay - 1);
  EXPECT_EQ(game->UserName("TabbyCat8", "TabbyCat7"), "-3");
  server.AdvanceClock(1);
  EXPECT_EQ(game->UserName("TabbyCat8", "TabbyCat7"), "1");
  EXPECT_EQ(game->UserName("tabbycat8", "TabbyCat8"), "-3") << "a change of letter case is a rename";

  ASSERT_EQ(server.Admin({"ban", "TabbyCat8"}).exitCode, 0);
  // The last rename was moments ago, so the waiting period alone would give -3. The answer -4
  // shows that the ban takes precedence.
  EXPECT_EQ(game->UserName("TabbyCat9", "TabbyCat8"), "-4");
}

// Ten uploads of 100 to 1000 fill the list. Then 50 and a second 100 are turned away, while 1100
// pushes out the 100 and leaves 200 to 1100, which puts 200 at rank 10.
TEST_P(EndpointTest, EachUserKeepsItsTenBestScores) {
  ASSERT_EQ(game->UserName("tabbycat"), "1");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(game->Upload("tabbycat", i * 100), "1") << i;
  EXPECT_EQ(game->Upload("tabbycat", 50), "-1") << "an eleventh, lower score";
  EXPECT_EQ(game->Upload("tabbycat", 100), "-1") << "equal to the lowest kept: not better";
  EXPECT_EQ(game->Upload("tabbycat", 1100), "1");
  EXPECT_EQ(game->RankOne(100, "tabbycat"), "-1") << "the lowest made room";
  EXPECT_EQ(game->RankOne(200, "tabbycat"), "10");
  EXPECT_EQ(game->RankOne(1100, "TABBYCAT"), "1");
  // The first line of a page is the total number of kept scores, so the pushed-out score is no
  // longer counted.
  EXPECT_EQ(Lines(game->Page(0)).front(), "10");
  EXPECT_EQ(game->Upload("nobodyhere", 10), "error");
  // Raw text goes through Call because these values must reach the server as written. 1e300 is a
  // finite number and is still refused.
  for (const char* score : {"-5", "NaN", "inf", "1e300", "abc", ""}) {
    EXPECT_EQ(game->Call(Endpoint::kUpdateScore, {"tabbycat", score}), "error") << score;
  }
}

// The board holds 900, 500, 500 and 300. A rank is one more than the number of higher scores, so
// both 500s are second and 300, with three scores above it, is fourth; there is no third.
TEST_P(EndpointTest, RanksCountOnlyHigherScoresSoTiesShareARank) {
  for (const char* n : {"aaaaaa1", "bbbbbb2", "cccccc3"}) ASSERT_EQ(game->UserName(n), "1");
  ASSERT_EQ(game->Upload("aaaaaa1", 900), "1");
  ASSERT_EQ(game->Upload("bbbbbb2", 500), "1");
  ASSERT_EQ(game->Upload("cccccc3", 500), "1");
  ASSERT_EQ(game->Upload("cccccc3", 300), "1");
  EXPECT_EQ(game->Ranks(500, 500, "bbbbbb2"), "2\t2");
  EXPECT_EQ(game->Ranks(300, 500, "cccccc3"), "4\t2");
  // The two halves of the answer are worked out separately: a score the user lacks gives -1 in its
  // own place and leaves the other rank intact.
  EXPECT_EQ(game->Ranks(700, 500, "cccccc3"), "-1\t2") << "a score the user does not hold";
  EXPECT_EQ(game->Ranks(500, 900, "cccccc3"), "2\t-1");
  EXPECT_EQ(game->Ranks(900, 900, "unknownuser"), "-1\t-1");
  EXPECT_EQ(game->RankOne(500, "cccccc3"), "2");
  EXPECT_EQ(game->RankOne(900, "cccccc3"), "-1");
  // A malformed name is answered like an unknown one here, not with "error" as in registration.
  EXPECT_EQ(game->Ranks(500, 500, "bad_name"), "-1\t-1");
}

// The argument of Page is how many scores to skip, not a page number: Page(10) starts at the
// eleventh score.
TEST_P(EndpointTest, PagesOfTenAndElevenInScoreThenTimeOrder) {
  ASSERT_EQ(game->UserName("pagecat1"), "1");
  ASSERT_EQ(game->UserName("pagecat2"), "1");
  for (int i = 0; i < 10; ++i) {
    // Moving the clock before each upload gives every score its own time, which settles the order
    // of ties. i / 2 makes pairs: i = 0 and 1 both upload 1000, and i = 8 and 9 both upload 600,
    // with pagecat1 first.
    server.AdvanceClock(1000);
    ASSERT_EQ(game->Upload(i % 2 ? "pagecat2" : "pagecat1", 1000 - (i / 2) * 100), "1");
  }
  // pagecat1 reached each score before pagecat2.
  const auto ten = Lines(game->Page(0));
  // Eleven lines are the total plus ten scores.
  ASSERT_EQ(ten.size(), 11u);
  EXPECT_EQ(ten[0], "10");
  EXPECT_EQ(ten[1], "pagecat1\t1000");
  EXPECT_EQ(ten[2], "pagecat2\t1000");
  EXPECT_EQ(ten[10], "pagecat2\t600");
  EXPECT_EQ(game->Page(10), "10") << "past the end: the total alone";

  ASSERT_EQ(game->UserName("pagecat3"), "1");
  ASSERT_EQ(game->Upload("pagecat3", 1), "1");
  EXPECT_EQ(Lines(game->Page(0)).size(), 11u);
  EXPECT_EQ(game->Page(10), "11\npagecat3\t1");
  EXPECT_EQ(game->Page(1000000000), "11");

  // A bad start is refused with 403 instead of the "error" body other endpoints use. The last
  // value does not fit in 64 bits.
  for (const char* start : {"-1", "abc", "", "1.5", "99999999999999999999"}) {
    EXPECT_EQ(game->Call(Endpoint::kGetLeaderboardScoresByPage, {start}), "<HTTP/1.1 403 Forbidden>") << start;
  }
}

TEST_P(EndpointTest, ARenameCarriesTheKeptScores) {
  ASSERT_EQ(game->UserName("oldname1"), "1");
  ASSERT_EQ(game->Upload("oldname1", 4200), "1");
  ASSERT_EQ(game->UserName("NewName1", "oldname1"), "1");
  EXPECT_EQ(game->RankOne(4200, "NewName1"), "1");
  EXPECT_EQ(game->RankOne(4200, "oldname1"), "-1");
  EXPECT_EQ(game->Page(0), "1\nNewName1\t4200");
  // After the rename the old name belongs to nobody, so an upload under it is treated like one
  // from an unregistered user.
  EXPECT_EQ(game->Upload("oldname1", 1), "error");
}

// The failed imports come before the good one on purpose: the code must survive wrong guesses,
// then work once and be refused afterwards. Clock steps of a whole day then test the waiting
// period and the expiry at their exact boundary.
TEST_P(EndpointTest, ExportsGiveOneTimeCodesForTwentyFourHours) {
  ASSERT_EQ(game->UserName("backupcat"), "1");
  Record r;
  r.terms = "-1";
  r.highScore = "1500";
  r.treats = "250";
  r.about = "0";
  // Setting two unlocks far apart shows below that they come back in their own positions, with an
  // unset one between them.
  r.unlocks[0] = r.unlocks[19] = true;
  const std::string code = game->Export("backupcat", r);
  ASSERT_TRUE(std::regex_match(code, std::regex("[A-Za-z0-9]{12}"))) << code;
  EXPECT_EQ(game->Export("backupcat", r), "-1") << "within 24 hours";
  EXPECT_EQ(game->Export("nobodyhere"), "error");
  // The automatic backup succeeds right after a manual export was refused, so the 24-hour wait
  // does not apply to it.
  EXPECT_EQ(game->AutoBackup("backupcat", r), "1");
  EXPECT_EQ(game->AutoBackup("nobodyhere"), "error");

  // Only the last character changes, and the choice between a and b makes sure it really differs,
  // so the code is well formed but wrong.
  EXPECT_EQ(game->Import("backupcat", "", code.substr(0, 11) + (code[11] == 'a' ? "b" : "a")), "-1");
  EXPECT_EQ(game->Import("someoneelse", "", code), "-1") << "a code is for its username only";
  std::string swapped = code;
  for (char& c : swapped) c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                        : static_cast<char>(std::toupper(c));
  // A code made of digits alone has no letter case to swap and would equal the original, so the
  // check is skipped then.
  if (swapped != code) {
    EXPECT_EQ(game->Import("backupcat", "", swapped), "-1") << "codes are case-sensitive";
  }

  const auto lines = Lines(game->Import("BACKUPCAT", "", code));
  ASSERT_EQ(lines.size(), protocol::kImportReplyLines);
  EXPECT_EQ(lines[protocol::kImportStatus], "1");
  EXPECT_EQ(lines[protocol::kImportUsername], "backupcat") << "the name as registered";
  EXPECT_EQ(lines[protocol::kImportTermsAgree], "-1");
  EXPECT_EQ(lines[protocol::kImportHighScore], "1500");
  EXPECT_EQ(lines[protocol::kImportTreats], "250");
  EXPECT_EQ(lines[protocol::kImportAboutReward], "0");
  EXPECT_EQ(lines[protocol::kImportFirstUnlock], "1");
  EXPECT_EQ(lines[protocol::kImportFirstUnlock + 1], "0");
  EXPECT_EQ(lines[protocol::kImportFirstUnlock + 19], "1");
  EXPECT_EQ(game->Import("backupcat", "", code), "-1") << "used";

  // Exactly one day after the first export a new one is allowed; exactly one day after the second,
  // its code no longer works.
  server.AdvanceClock(kDay);
  const std::string second = game->Export("backupcat", r);
  ASSERT_EQ(second.size(), 12u);
  EXPECT_NE(second, code);
  server.AdvanceClock(kDay);
  EXPECT_EQ(game->Import("backupcat", "", second), "-1") << "expired";

  Record malformed;
  malformed.about = "yes";
  // Another day passes so that the refusal below must come from the malformed field and not from
  // the waiting period, which would give -1.
  server.AdvanceClock(kDay);
  EXPECT_EQ(game->Export("backupcat", malformed), "error");
  ASSERT_EQ(server.Admin({"ban", "backupcat"}).exitCode, 0);
  EXPECT_EQ(game->Export("backupcat", r), "-2");
}

// The two accounts hold six scores each. Together they are 100, 150, 200, 250, 300, 400, 500, 600,
// 650, 750, 850 and 950; dropping the two lowest leaves 200 as tenth.
TEST_P(EndpointTest, ImportFromAnotherAccountMergesTheTenBest) {
  ASSERT_EQ(game->UserName("mainacct"), "1");
  ASSERT_EQ(game->UserName("phoneacct"), "1");
  for (int s : {100, 200, 300, 400, 500, 600}) ASSERT_EQ(game->Upload("mainacct", s), "1");
  for (int s : {150, 250, 650, 750, 850, 950}) ASSERT_EQ(game->Upload("phoneacct", s), "1");
  Record r;
  r.highScore = "600";
  const std::string code = game->Export("mainacct", r);
  ASSERT_EQ(code.size(), 12u);

  const auto lines = Lines(game->Import("mainacct", "phoneacct", code));
  ASSERT_EQ(lines.size(), protocol::kImportReplyLines);
  // The export recorded 600, so the 950 in the reply must come from the other account's scores and
  // not from the stored record.
  EXPECT_EQ(lines[protocol::kImportHighScore], "950") << "the higher of the two accounts";
  EXPECT_EQ(Lines(game->Page(0)).front(), "10") << "twelve scores, the ten best kept";
  EXPECT_EQ(game->RankOne(950, "mainacct"), "1");
  EXPECT_EQ(game->RankOne(100, "mainacct"), "-1");
  EXPECT_EQ(game->RankOne(150, "mainacct"), "-1");
  EXPECT_EQ(game->RankOne(200, "mainacct"), "10");
  EXPECT_EQ(game->RankOne(950, "phoneacct"), "-1") << "moved, not copied";
}

TEST_P(EndpointTest, TreatCodesRedeemOncePerPlayerWithinUsesAndDates) {
  const auto made = server.Admin({"treat-code", "create", "--amount", "250", "--uses", "2"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The admin command prints the code first, so the first 12 characters of its output are the
  // code.
  const std::string code = made.out.substr(0, 12);
  ASSERT_TRUE(std::regex_match(code, std::regex("[A-Z0-9]{12}"))) << made.out;
  ASSERT_EQ(game->UserName("treatcat1"), "1");
  ASSERT_EQ(game->UserName("treatcat2"), "1");
  ASSERT_EQ(game->UserName("treatcat3"), "1");

  EXPECT_EQ(game->Treat("treatcat1", code), "1\n250");
  // The code still has one use left at this point, so the refusal is due to the player, who is
  // recognised despite the capitals.
  EXPECT_EQ(game->Treat("TREATCAT1", code), "-1") << "already redeemed by this user";
  std::string lower = code;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(game->Treat("treatcat2", lower), "1\n250") << "typed in any letter case";
  EXPECT_EQ(game->Treat("treatcat3", code), "-1") << "used up";
  EXPECT_EQ(game->Treat("treatcat3", "ZZZZZZZZZZZZ"), "-1") << "unknown";
  EXPECT_EQ(game->Treat("treatcat3", "short"), "-1");

  // Without a username, the client address redeems it once.
  const auto once = server.Admin({"treat-code", "create", "--amount", "12.5", "--uses", "100", "--days", "1"});
  // With 100 uses allowed, the second anonymous attempt cannot fail because the code is used up;
  // it fails because the same address already redeemed it.
  const std::string anyone = once.out.substr(0, 12);
  EXPECT_EQ(game->Treat("", anyone), "1\n12.5");
  EXPECT_EQ(game->Treat("", anyone), "-1");
  server.AdvanceClock(kDay);
  // treatcat3 has not redeemed this code and plenty of uses remain, which leaves the date as the
  // reason for the refusal.
  EXPECT_EQ(game->Treat("treatcat3", anyone), "-1") << "expired";

  const auto list = server.Admin({"treat-code", "list"});
  EXPECT_NE(list.out.find(code), std::string::npos);
  EXPECT_NE(list.out.find("2/2"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("expired"), std::string::npos) << list.out;
}

// Separates two stages: a request whose signature or fields do not fit gets 403, while a correctly
// signed request with a bad value reaches the endpoint and gets its "error".
TEST_P(EndpointTest, RefusedRequestsAre403AndUnknownOnes404) {
  ASSERT_EQ(game->UserName("tabbycat"), "1");
  ServerClient& client = game->client();
  const std::string good = client.Query(Endpoint::kUpdateScore, {"tabbycat", "100"});
  // The hash is cut from the end of a properly signed query, so it can be attached to altered
  // fields.
  const std::string hash = good.substr(good.rfind("hash=") + 5);
  const std::string forbidden = "<HTTP/1.1 403 Forbidden>";
  EXPECT_EQ(Shown(client.CallWithQuery(Endpoint::kUpdateScore, "username=tabbycat&score=100&hash=" +
                                                                   std::string(64, 'a'))),
            forbidden);
  EXPECT_EQ(Shown(client.CallWithQuery(Endpoint::kUpdateScore, "username=tabbycat&hash=" + hash)), forbidden);
  // A name that escapes differently: the hash over the escaped text fails.
  const std::string spaced = client.Query(Endpoint::kUsersList, {"Cat Fan", ""});
  // Confirms that the client sends the space as a plus sign. The hash must cover the text with the
  // space, so one computed over "Cat+Fan" is refused although the query looks the same.
  EXPECT_NE(spaced.find("Cat+Fan"), std::string::npos);
  const std::string overEscaped = protocol::RequestHash(std::vector<std::string>{"Cat+Fan", ""},
                                                        client.Secret(Endpoint::kUsersList));
  EXPECT_EQ(Shown(client.CallWithQuery(Endpoint::kUsersList, "username=Cat+Fan&oldusername=&hash=" + overEscaped)),
            forbidden);
  EXPECT_EQ(Shown(client.CallWithQuery(Endpoint::kUsersList, spaced)), "error") << "signed right, bad form";
  // The untouched query is accepted, so the refusals above come from the alterations and not from
  // the query they were built from.
  EXPECT_EQ(Shown(client.CallWithQuery(Endpoint::kUpdateScore, good)), "1");

  // ("/" is the public leaderboard page, tested with the pages.)
  for (const char* path : {"/Lunadrift/ManualBackups.php?", "/Lunadrift/automaticbackups.php?",
                           "/Lunadrift/updatescore.php?", "/lunadrift/getVersion.php?", "/Lunadrift/",
                           "/Lunadrift/getVersion.php/", "/index.php", "/Lunadrift/getVersion.php%3F"}) {
    // Paths must match exactly, including letter case and a trailing slash. The escaped question
    // mark %3F is part of the path and does not begin a query.
    EXPECT_EQ(Shown(client.Get(path)), "<HTTP/1.1 404 Not Found>") << path;
  }
  EXPECT_EQ(game->Version(), "1.0");
  EXPECT_EQ(Shown(client.Get("/Lunadrift/getVersion.php")), "1.0") << "with or without the \"?\"";
}

// The admin commands run beside the server, so their effect is awaited with Eventually. Exit code
// 0 means done, 1 a command that was refused and 2 an unknown command.
TEST_P(EndpointTest, AdminCommandsReachTheRunningServer) {
  ASSERT_EQ(game->UserName("cheater99"), "1");
  ASSERT_EQ(game->UserName("honest99"), "1");
  ASSERT_EQ(game->Upload("cheater99", 999999), "1");
  ASSERT_EQ(game->Upload("honest99", 10), "1");

  EXPECT_EQ(server.Admin({"ban", "cheater99"}).exitCode, 0);
  EXPECT_TRUE(Eventually([&] { return game->Page(0) == "1\nhonest99\t10"; })) << game->Page(0);
  EXPECT_EQ(game->Upload("cheater99", 5), "-2");
  // A ban hides the scores without deleting them: the rank is -1 now and returns to 1 after the
  // unban below, with no new upload.
  EXPECT_EQ(game->RankOne(999999, "cheater99"), "-1");
  EXPECT_EQ(server.Admin({"ban", "nosuchuser"}).exitCode, 1);
  EXPECT_EQ(server.Admin({"unban", "cheater99"}).exitCode, 0);
  EXPECT_TRUE(Eventually([&] { return game->RankOne(999999, "cheater99") == "1"; }));

  EXPECT_EQ(server.Admin({"rename", "honest99", "Honest100"}).exitCode, 0);
  EXPECT_TRUE(Eventually([&] { return game->Page(0) == "2\ncheater99\t999999\nHonest100\t10"; }))
      << game->Page(0);
  EXPECT_EQ(server.Admin({"rename", "Honest100", "cheater99"}).exitCode, 1) << "taken";

  EXPECT_EQ(server.Admin({"version", "set", "1.1"}).exitCode, 0);
  EXPECT_TRUE(Eventually([&] { return game->Version() == "1.1"; }));
  EXPECT_EQ(server.Admin({"version", "set", "one"}).exitCode, 1);

  const auto stats = server.Admin({"stats"});
  EXPECT_NE(stats.out.find("users         2"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("kept scores   2"), std::string::npos) << stats.out;
  EXPECT_EQ(server.Admin({"top", "1"}).out, "1\tcheater99\t999999\n");
  EXPECT_EQ(server.Admin({"frobnicate"}).exitCode, 2);
}

TEST_P(EndpointTest, ARestartKeepsEverything) {
  ASSERT_EQ(game->UserName("keepcat1"), "1");
  ASSERT_EQ(game->Upload("keepcat1", 777), "1");
  const std::string code = game->Export("keepcat1");
  ASSERT_EQ(code.size(), 12u);
  ASSERT_EQ(server.Admin({"version", "set", "2.5"}).exitCode, 0);
  const std::string page = game->Page(0);

  EXPECT_EQ(server.Stop(), 0) << "a clean stop on SIGTERM";
  ASSERT_TRUE(server.Start()) << server.log();
  // The client is rebuilt from the restarted server, so the checks below go through fresh
  // connections.
  game = std::make_unique<Game>(server);
  EXPECT_EQ(game->Page(0), page);
  EXPECT_EQ(game->UserName("KEEPCAT1"), "-2");
  EXPECT_EQ(game->Version(), "2.5");
  // The export code was issued before the restart and not yet used, so it must still be accepted.
  EXPECT_EQ(game->Import("keepcat1", "", code).substr(0, 2), "1\n");
}

// The TEST_P bodies above run once for each value listed here. The TEST_F tests below are outside
// this list and use their own fixtures.
INSTANTIATE_TEST_SUITE_P(Backends, EndpointTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testsupport::BackendName);

class StorageTroubleTest : public LiveServer {
 protected:
  // A short wait for locks makes the server give up quickly while the test holds the database.
  StorageTroubleTest() : LiveServer({{"db_busy_timeout_ms", "50"}}) {}
};

TEST_F(StorageTroubleTest, ALockedDatabaseAnswersConnectionFailedAndChangesNothing) {
  ASSERT_EQ(game->UserName("lockcat1"), "1");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(server.database().c_str(), &other), SQLITE_OK);
  // A second connection takes the write lock from outside the server, and keeps it until the
  // ROLLBACK, so both changes in between run into it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_NE(game->Upload("lockcat1", 10).find("Connection failed"), std::string::npos);
  EXPECT_NE(game->UserName("lockcat2").find("Connection failed"), std::string::npos);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The refused changes must not be applied later either: the board is empty, and lockcat2 can be
  // registered as a new name instead of being reported as taken.
  EXPECT_EQ(game->Page(0), "0");
  EXPECT_EQ(game->UserName("lockcat2"), "1");
  EXPECT_EQ(game->Upload("lockcat1", 10), "1");
}

class MissingDatabaseTest : public LiveServer {
 protected:
  // The short retry interval lets the server find the database soon after the folder appears.
  MissingDatabaseTest() : LiveServer({{"database", "later/scores.db"}, {"db_retry_ms", "20"}}) {}
};

TEST_F(MissingDatabaseTest, ADatabaseThatCannotOpenAnswersConnectionFailedUntilItCan) {
  // The config's relative path lives in the server's folder; "later/" does
  // not exist yet, so SQLite cannot create the file.
  for (const std::string& answer : {game->UserName("earlycat1"), game->Upload("earlycat1", 5), game->Page(0),
                                    game->RankOne(5, "earlycat1"), game->Version()}) {
    // The five requests were all sent while the list was built, before this loop body first ran,
    // so they all met the missing folder.
    EXPECT_NE(answer.find("Connection failed"), std::string::npos) << answer;
  }
  // Creating the folder is enough: the server opens the database on a later retry, without a
  // restart.
  std::filesystem::create_directory(server.dir() / "later");
  EXPECT_TRUE(Eventually([&] { return game->Page(0) == "0"; })) << game->Page(0);
  EXPECT_EQ(game->UserName("earlycat1"), "1");
  EXPECT_EQ(game->Upload("earlycat1", 5), "1");
  EXPECT_EQ(game->Version(), "1.0");
  EXPECT_NE(server.log().find("database cannot be opened"), std::string::npos);
}

class RateLimitTest : public LiveServer {
 protected:
  RateLimitTest() : LiveServer({{"rate_limit_per_second", "1"}, {"rate_limit_burst", "3"}}) {}
};

// Version and Page draw on the same bucket. Three requests empty it, 1000 ms at one token a second
// bring back one, and the request after that is refused again. The server's clock must not advance
// by itself, or extra tokens would appear.
TEST_F(RateLimitTest, AClientOverItsLimitIsRefusedUntilItsBucketRefills) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(game->Version(), "1.0");
  EXPECT_EQ(game->Version(), "<HTTP/1.1 403 Forbidden>");
  EXPECT_EQ(game->Page(0), "<HTTP/1.1 403 Forbidden>");
  server.AdvanceClock(1000);
  EXPECT_EQ(game->Page(0), "0");
  EXPECT_EQ(game->Page(0), "<HTTP/1.1 403 Forbidden>");
  EXPECT_NE(server.log().find("rate limit: refusing 127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace servertest
