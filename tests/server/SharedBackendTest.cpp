// Two instances on one PostgreSQL and Redis: each sees the other's changes
// at once (nothing an instance keeps for itself may hide them), and an
// instance started before its database comes up serves once it does.
#include "tests/server/LiveServer.h"

namespace servertest {
namespace {

// Until `done` holds, for a minute at most.
// Until `done` holds, for a minute at most; `done` runs once a try, since a
// try may change things (a created name is taken afterwards).
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class SharedBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(services.ok()) << services.log(); }

  BackendServices services{Backend::kPostgres};
};

TEST_F(SharedBackendTest, EachInstanceAnswersWithTheOthersChangesAtOnce) {
  ServerProcess a(services.Settings());
  ASSERT_TRUE(a.Start()) << a.log();
  ServerProcess b(services.Settings({{"clock_file", (a.dir() / "clock").string()}}));
  ASSERT_TRUE(b.Start()) << b.log();
  Game onA(a);
  Game onB(b);

  ASSERT_EQ(onA.UserName("twincat1"), "1");
  EXPECT_EQ(onB.UserName("TWINCAT1"), "-2") << "taken, seen from the other instance";
  for (int round = 1; round <= 5; ++round) {
    // B reads the user's kept scores before and after each upload on A.
    EXPECT_EQ(onB.RankOne(round * 100, "twincat1"), "-1");
    ASSERT_EQ(onA.Upload("twincat1", round * 100), "1");
    EXPECT_EQ(onB.RankOne(round * 100, "twincat1"), "1") << "round " << round;
    EXPECT_EQ(onB.Ranks(round * 100, round * 100, "twincat1"), "1\t1");
  }
  ASSERT_EQ(onB.UserName("twincat2", "twincat1"), "1");
  EXPECT_EQ(onA.Page(0).substr(0, 16), "5\ntwincat2\t500\nt") << "renamed on B, paged on A";
  EXPECT_EQ(onA.RankOne(500, "twincat1"), "-1");
}

TEST_F(SharedBackendTest, AnInstanceStartedBeforeItsDatabaseServesOnceItIsUp) {
  ASSERT_TRUE(services.postgres()->Stop());
  ServerProcess server(services.Settings({{"db_retry_ms", "50"}}));
  ASSERT_TRUE(server.Start()) << server.log();
  Game game(server);
  EXPECT_NE(game.UserName("latecat1").find("Connection failed"), std::string::npos);
  EXPECT_NE(game.Page(0).find("Connection failed"), std::string::npos) << "no rank set before the database";

  ASSERT_TRUE(services.postgres()->Start()) << services.postgres()->log();
  EXPECT_TRUE(Eventually([&] { return game.UserName("latecat1") == "1"; })) << server.log();
  ASSERT_EQ(game.Upload("latecat1", 42), "1");
  EXPECT_TRUE(Eventually([&] { return game.Page(0) == "1\nlatecat1\t42"; })) << server.log();
}

}  // namespace
}  // namespace servertest
