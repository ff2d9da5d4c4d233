// The admin's player-data commands against a running server, on both back
// ends: show and export answer a support or data-protection request, score
// and user deletes reach the served boards (the in-memory indexes or the
// shared Redis sets) through the admin event log, and wrong input changes
// nothing.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <pqxx/pqxx>

#include "server/store/SqliteDb.h"
#include "tests/server/LiveServer.h"

namespace servertest {
namespace {

// Runs admin commands against a live server and compares what they print with what the game's own
// requests answer afterwards. PlayerDataTest builds the same two players for each test and runs on
// both back ends; PostgresRestoreTest stops, restores and restarts a PostgreSQL server instead. A
// delete reaches the served boards some time after the command has returned, so those checks wait
// in Eventually. Lines counts newlines, which is how the tests hold an error message to exactly
// one line.
std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class PlayerDataTest : public BackendServer {
 protected:
  // DataCat001 keeps 1200 and 900 behind OtherCat01's 1000, has an
  // automatic backup, an export and a treat code of its own; an address
  // without a name redeemed the same code.
  void SetUp() override {
    // The base class goes first, because the lines below already use game and server.
    BackendServer::SetUp();
    ASSERT_EQ(game->UserName("DataCat001"), "1");
    ASSERT_EQ(game->UserName("OtherCat01"), "1");
    ASSERT_EQ(game->Upload("DataCat001", 1200), "1");
    ASSERT_EQ(game->Upload("DataCat001", 900), "1");
    ASSERT_EQ(game->Upload("OtherCat01", 1000), "1");
    ASSERT_EQ(game->AutoBackup("DataCat001"), "1");
    // Kept for later tests: show and export must print this code, and it must stop working once
    // the user is deleted.
    exportCode = game->Export("DataCat001");
    ASSERT_EQ(exportCode.size(), 12u) << exportCode;
    const auto made = server.Admin({"treat-code", "create", "--amount", "40", "--uses", "5"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The new code is the first 12 characters of the command's output; whatever follows is cut
    // off.
    treatCode = made.out.substr(0, 12);
    // The answer is 1 and, on a second line, the amount the code was created with.
    ASSERT_EQ(game->Treat("DataCat001", treatCode), "1\n40");
    // With an empty name the redemption is stored under the client's address. It is the second of
    // the five uses, and the row that the retention test watches.
    ASSERT_EQ(game->Treat("", treatCode), "1\n40");
  }
  // One number from the server's database, read beside it.
  long long Count(const std::string& sql) {
    // Both branches open a connection of their own, so they see what the server has committed and
    // not what it holds in memory.
    if (GetParam() == Backend::kSqlite) {
      server::sqlite::Connection db(server.database(), server::sqlite::OpenOptions{});
      server::sqlite::Statement& s = db.Prepare(sql.c_str());
      // A query without a row gives -1, which no COUNT can return, so it can't pass for a real
      // result.
      const long long n = s.Step() ? s.Int(0) : -1;
      s.Reset();
      return n;
    }
    pqxx::connection conn(services.postgres()->FullConninfo());
    pqxx::nontransaction tx(conn);
    // exec1 throws unless the query gives exactly one row.
    return tx.exec1(sql)[0].as<long long>();
  }
  std::string exportCode;
  std::string treatCode;
};

// The name is given in lower case on purpose: the lookup ignores case, and the output must still
// show the stored spelling. The ranks count single scores, so 1200 is rank 1, the other player's
// 1000 takes rank 2 and 900 is rank 3.
TEST_P(PlayerDataTest, ShowAndExportHoldEverythingStoredAboutThePlayer) {
  const auto shown = server.Admin({"user", "show", "datacat001"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  for (const std::string& part : {std::string("user          DataCat001"), std::string("rank 1      1200"),
                                  std::string("rank 3      900"), exportCode, std::string("not imported"),
                                  std::string("auto backup   2"), std::string("redemptions   1"), treatCode}) {
    EXPECT_NE(shown.out.find(part), std::string::npos) << part << " in\n" << shown.out;
  }

  const auto exported = server.Admin({"user", "export", "DataCat001"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const std::string& json = exported.out;
  // Codes are matched together with their JSON key, so a code printed under some other field would
  // not pass.
  for (const std::string& part :
       {std::string("\"username\": \"DataCat001\""), std::string("{\"score\": 1200, \"reached\": \""),
        std::string("\"rank\": 3}"), "\"code\": \"" + exportCode + "\"", std::string("\"imported\": null"),
        std::string("\"fishTreats\": 250"), std::string("\"automaticBackup\": {\"created\""),
        "{\"code\": \"" + treatCode + "\", \"fishTreats\": 40"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << " in\n" << json;
  }
  EXPECT_EQ(json.find("address:"), std::string::npos) << "another redeemer's row is not the player's";
  EXPECT_EQ(json.front(), '{');
  // The export is one JSON object closed by a newline, so the output can go straight to a file.
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");

  // A banned player's scores are off the board: kept, without a rank.
  ASSERT_EQ(server.Admin({"ban", "DataCat001"}).exitCode, 0);
  // The scores themselves must still be listed; only their rank turns to null while the ban lasts.
  const auto banned = server.Admin({"user", "export", "DataCat001"});
  EXPECT_NE(banned.out.find("\"banned\": true"), std::string::npos) << banned.out;
  EXPECT_NE(banned.out.find("\"rank\": null"), std::string::npos) << banned.out;
}

TEST_P(PlayerDataTest, WrongInputNamesTheProblemAndChangesNothing) {
  // Both snapshots are taken before the first bad command and compared after the last, so a change
  // made by any row of the table shows up.
  const std::string before = server.Admin({"user", "export", "DataCat001"}).out;
  const std::string board = game->Page(0);
  // Exit code 2 stands for a command line of the wrong shape, such as a missing or extra word.
  // Exit code 1 stands for a well-formed command that is refused for what it names, or for lack of
  // --yes. The score 901 lies next to the kept 900 to show that only an exact match counts, and
  // 900 for OtherCat01 is a score that only the other player keeps.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"user"}, 2, "expected show, export or delete"},
      {{"user", "forget", "DataCat001"}, 2, "not forget"},
      {{"user", "show"}, 2, "expected one NAME"},
      {{"user", "export", "DataCat001", "OtherCat01"}, 2, "expected one NAME"},
      {{"user", "show", "bad name!"}, 1, "not a username"},
      {{"user", "export", "NoSuchCat1"}, 1, "no such user: NoSuchCat1"},
      {{"user", "delete", "DataCat001"}, 1, "add --yes"},
      {{"user", "delete", "NoSuchCat1", "--yes"}, 1, "no such user"},
      {{"user", "delete", "DataCat001", "OtherCat01", "--yes"}, 2, "expected one NAME"},
      {{"score", "drop", "DataCat001", "900"}, 2, "expected delete"},
      {{"score", "delete", "DataCat001"}, 2, "expected NAME SCORE"},
      {{"score", "delete", "DataCat001", "lots"}, 1, "not a score: lots"},
      {{"score", "delete", "DataCat001", "-900"}, 1, "not a score"},
      {{"score", "delete", "DataCat001", "901"}, 1, "DataCat001 keeps no score 901"},
      {{"score", "delete", "OtherCat01", "900"}, 1, "keeps no score"},
      {{"score", "delete", "NoSuchCat1", "900"}, 1, "no such user"},
  };
  for (const auto& c : cases) {
    std::string words;
    // The joined arguments only label a failure with the row it came from.
    for (const auto& w : c.args) words += w + " ";
    const auto run = server.Admin(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << words;
    // A refusal is one line on the error stream and nothing on standard output, so a script
    // reading the output never takes an error for data.
    EXPECT_EQ(Lines(run.err), 1u) << words << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << words << run.err;
    EXPECT_EQ(run.out, "") << words;
  }
  EXPECT_EQ(server.Admin({"user", "export", "DataCat001"}).out, before);
  EXPECT_EQ(game->Page(0), board);
}

// Deletes first one score and then the whole user, and after each step reads the all-time page,
// the ranks and the week's board. The order matters: the user delete must find just one kept score
// left.
TEST_P(PlayerDataTest, DeletesReachTheServedBoards) {
  // This week's board: each player's best of the week.
  auto week = [&] { return game->client().Get("/api/v1/leaderboard/week").body; };
  // Name and score are searched as one piece of JSON, so a score that belongs to another player
  // can't match.
  auto weekHolds = [&](const std::string& name, const std::string& score) {
    return week().find("\"username\":\"" + name + "\",\"score\":" + score) != std::string::npos;
  };
  ASSERT_TRUE(weekHolds("DataCat001", "1200")) << week();

  const auto gone = server.Admin({"score", "delete", "DataCat001", "1200"});
  ASSERT_EQ(gone.exitCode, 0) << gone.err;
  EXPECT_EQ(gone.out, "deleted 1 kept score 1200 of DataCat001\n");
  // Without 1200 the player falls from first place to second, with 900 behind 1000. The first line
  // of a page is the number of entries.
  ASSERT_TRUE(Eventually([&] { return game->Page(0) == "2\nOtherCat01\t1000\nDataCat001\t900"; }))
      << game->Page(0) << server.log();
  // Ranks answers for two scores at once, separated by a tab: -1 for the deleted 1200 and 2 for
  // the 900 that is left.
  EXPECT_EQ(game->Ranks(1200, 900, "DataCat001"), "-1\t2") << "the score is no longer the player's";
  // The week's board has one entry a player, so the delete must bring up 900 and not just take the
  // player off.
  EXPECT_TRUE(Eventually([&] { return weekHolds("DataCat001", "900"); })) << "the week's next best stands\n" << week();

  // Here --yes stands before the name, while the table of wrong input has it last; both places are
  // accepted.
  const auto deleted = server.Admin({"user", "delete", "--yes", "DataCat001"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  ASSERT_TRUE(Eventually([&] { return game->Page(0) == "1\nOtherCat01\t1000"; })) << game->Page(0) << server.log();
  EXPECT_EQ(game->Ranks(1000, 1000, "OtherCat01"), "1\t1");
  EXPECT_EQ(game->Ranks(900, 900, "DataCat001"), "-1\t-1");
  EXPECT_TRUE(Eventually([&] { return week().find("DataCat001") == std::string::npos; })) << week();
  EXPECT_TRUE(weekHolds("OtherCat01", "1000")) << week();
  // Only 900 was left to remove, as 1200 went with the score delete above.
  EXPECT_NE(server.log().find("was deleted, 1 kept scores off the leaderboard"), std::string::npos) << server.log();

  // Every row of theirs went: nothing counts for them, and the name is free.
  const auto stats = server.Admin({"stats"});
  EXPECT_NE(stats.out.find("users         1 (0 banned)"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("kept scores   1\n"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("backups       0\n"), std::string::npos) << stats.out;
  EXPECT_EQ(server.Admin({"user", "show", "DataCat001"}).exitCode, 1);
  // The code was never imported and would still have been good, so the refusal comes from the
  // delete.
  EXPECT_EQ(game->Import("DataCat001", "", exportCode), "-1") << "the export code went with them";
  // The name has to be registered again before it can redeem anything.
  ASSERT_EQ(game->UserName("DataCat001"), "1");
  // A redemption belongs to the account and not to the name, so the same code works once more for
  // the new account.
  EXPECT_EQ(game->Treat("DataCat001", treatCode), "1\n40") << "the new player is someone else";
  const auto list = server.Admin({"treat-code", "list"});
  // The three uses are the deleted player's, the nameless address's and the new player's.
  EXPECT_NE(list.out.find("3/5"), std::string::npos) << "the uses made still count\n" << list.out;
}

// The retention job runs at start and then daily by the server's clock: a
// redemption's client address is cleared once older than the configured
// days (a player's own redemption keeps its user), and used or expired
// export codes go.
TEST_P(PlayerDataTest, TheDailyJobClearsOldAddressesAndPurgesDeadExportCodes) {
  // Rows redeemed without a name carry the prefix address: in redeemer; SetUp made one of them.
  const char* addresses = "SELECT COUNT(*) FROM treat_redemptions WHERE redeemer LIKE 'address:%'";
  EXPECT_EQ(Count(addresses), 1);
  // The run at start came before SetUp stored anything, so both of its figures are 0.
  EXPECT_NE(server.log().find("retention: cleared 0 client addresses of treat-code redemptions older than 30 days; "
                              "purged 0 used or expired export codes"),
            std::string::npos)
      << "the run at start" << server.log();

  server.AdvanceClock(29 * kDay);  // a day passes for the job, not yet the retention time
  // The purge line proves that the job has run since the clock moved. Without this wait, the
  // address count below could pass merely because nothing had happened yet.
  ASSERT_TRUE(Eventually([&] { return server.log().find("purged 1 used or expired") != std::string::npos; }))
      << server.log();
  EXPECT_EQ(Count(addresses), 1) << "29 days old";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM exports"), 0) << "the export code expired after a day";

  // 29 and 2 days make 31, which is past the 30 days of the retention time.
  server.AdvanceClock(2 * kDay);
  ASSERT_TRUE(Eventually([&] { return server.log().find("retention: cleared 1 client") != std::string::npos; }))
      << server.log();
  EXPECT_EQ(Count(addresses), 0);
  // Only the address is cleared and the row stays, so both redemptions still count against the
  // code's five uses.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM treat_redemptions"), 2) << "the uses stay counted";
  // An empty list here would mean that the job had also cut the player's own redemption loose from
  // the account.
  EXPECT_EQ(server.Admin({"user", "export", "DataCat001"}).out.find("\"treatCodeRedemptions\": []"),
            std::string::npos)
      << "the player's own redemption is no address";
}

// Each TEST_P above runs once for each of the two back ends, and BackendName supplies the suffix
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, PlayerDataTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testsupport::BackendName);

// PostgreSQL's backup and restore through admin: pg_dump of the config's
// connection, a restore refused while an instance runs, and a restored or
// re-created database served exactly, though Redis still holds the set
// built from the database as it was.
class PostgresRestoreTest : protected BackendHolder, public LiveServer {
 protected:
  // Base classes are constructed in the order of the class's base list. BackendHolder must stay
  // first there, because LiveServer is built from the settings of its services.
  PostgresRestoreTest() : BackendHolder(Backend::kPostgres), LiveServer(services.Settings()) {}
  void SetUp() override {
    ASSERT_TRUE(services.ok()) << services.log();
    LiveServer::SetUp();
  }
  // A start listens on a new port: the game follows it.
  bool Start() {
    if (!server.Start()) return false;
    game = std::make_unique<Game>(server);
    return true;
  }
};

// Takes a dump with two players, adds a third, and then goes back to the dump. Later00001 is the
// marker: it is in Redis and in the live database but not in the dump, so seeing it after the
// restore would mean that old data is served.
TEST_F(PostgresRestoreTest, ARestoredOrRecreatedDatabaseIsServedExactly) {
  ASSERT_EQ(game->UserName("Restored01"), "1");
  ASSERT_EQ(game->UserName("Restored02"), "1");
  ASSERT_EQ(game->Upload("Restored01", 500), "1");
  ASSERT_EQ(game->Upload("Restored02", 400), "1");
  const auto dump = server.dir() / "lunadrift.dump";
  const auto made = server.Admin({"backup", dump.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(made.out.find("pg_restore reads it back"), std::string::npos) << made.out;
  struct stat st {};
  ASSERT_EQ(stat(dump.c_str(), &st), 0);
  // Only the file's owner may read or write the dump, which holds the players' data.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::ofstream(server.dir() / "notadump") << "scores\n";
  // These commands run while the server is up, and the last row needs that: its dump is good and
  // is refused only because an instance is running. The first row names the dump made above, which
  // must not be replaced.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"backup", dump.string()}, "never overwrites"},
      {{"backup", (server.dir() / "missing" / "x.dump").string()}, "cannot make"},
      {{"restore", (server.dir() / "notadump").string()}, "is no pg_dump archive"},
      {{"restore", (server.dir() / "missing.dump").string()}, "is no pg_dump archive"},
      {{"restore", dump.string()}, "stop every instance first"},
  };
  ASSERT_EQ(game->UserName("Later00001"), "1");
  ASSERT_EQ(game->Upload("Later00001", 900), "1");
  const std::string board = game->Page(0);
  ASSERT_EQ(board, "3\nLater00001\t900\nRestored01\t500\nRestored02\t400");
  for (const auto& r : refused) {
    const auto run = server.Admin(r.args);
    EXPECT_EQ(run.exitCode, 1) << r.args[1];
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(game->Page(0), board) << "nothing changed";

  // The restore is refused while an instance runs, as the last row of the table shows, so the
  // server has to stop first.
  ASSERT_EQ(server.Stop(), 0);
  const auto restored = server.Admin({"restore", dump.string()});
  ASSERT_EQ(restored.exitCode, 0) << restored.err;
  ASSERT_TRUE(Start()) << server.log();
  EXPECT_EQ(game->Page(0), "2\nRestored01\t500\nRestored02\t400") << "the restored board, not Redis's old set";
  // The score that came after the dump has no rank either, so the ranks follow the restored
  // database as the page does.
  EXPECT_EQ(game->Ranks(900, 900, "Later00001"), "-1\t-1");
  EXPECT_NE(server.log().find("not built from this database"), std::string::npos) << server.log();

  // PostgreSQL does not drop a database that still has connections, so the server must let go of
  // its own first.
  ASSERT_EQ(server.Stop(), 0);
  {
    // A connection can't drop the database it is connected to, so this one goes to postgres.
    pqxx::connection conn(services.postgres()->FullConninfo("postgres"));
    // DROP DATABASE and CREATE DATABASE can't run inside a transaction block, which a pqxx::work
    // would open.
    pqxx::nontransaction tx(conn);
    tx.exec("DROP DATABASE lunadrift");
    tx.exec("CREATE DATABASE lunadrift");
  }
  // The new database has no tables, so this start also has to set up the schema.
  ASSERT_TRUE(Start()) << server.log();
  EXPECT_EQ(game->Page(0), "0") << "an empty database serves an empty board";
}

}  // namespace
}  // namespace servertest
