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
  // Instances `a` and `b` on the services, b on a's clock.
  void StartTwo(const std::map<std::string, std::string>& settings = {}) {
    a = std::make_unique<ServerProcess>(services.Settings(settings));
    ASSERT_TRUE(a->Start()) << a->log();
    auto onClockOfA = settings;
    onClockOfA["clock_file"] = (a->dir() / "clock").string();
    b = std::make_unique<ServerProcess>(services.Settings(onClockOfA));
    ASSERT_TRUE(b->Start()) << b->log();
  }

  BackendServices services{Backend::kPostgres};
  std::unique_ptr<ServerProcess> a;
  std::unique_ptr<ServerProcess> b;
};

TEST_F(SharedBackendTest, EachInstanceAnswersWithTheOthersChangesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartTwo());
  Game onA(*a);
  Game onB(*b);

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

TEST_F(SharedBackendTest, APageKeptOnOneInstanceIsFreshAfterAChangeThroughAnother) {
  ASSERT_NO_FATAL_FAILURE(StartTwo());
  Game onA(*a);
  Game onB(*b);
  ASSERT_EQ(onA.UserName("keptcat1"), "1");
  ASSERT_EQ(onA.Upload("keptcat1", 100), "1");
  EXPECT_EQ(onA.Page(0), "1\nkeptcat1\t100");
  EXPECT_EQ(onA.Page(0), "1\nkeptcat1\t100");
  ASSERT_EQ(onB.UserName("keptcat2"), "1");
  ASSERT_EQ(onB.Upload("keptcat2", 300), "1");
  EXPECT_EQ(onA.Page(0), "2\nkeptcat2\t300\nkeptcat1\t100") << "uploaded on B";
  ASSERT_EQ(onB.UserName("keptcat3", "keptcat1"), "1");
  EXPECT_EQ(onA.Page(0), "2\nkeptcat2\t300\nkeptcat3\t100") << "renamed on B";
  ASSERT_EQ(b->Admin({"ban", "keptcat2"}).exitCode, 0);
  EXPECT_TRUE(Eventually([&] { return onA.Page(0) == "1\nkeptcat3\t100"; })) << "banned by an admin command";
}

// The shared limit holds across instances while each spends leases of its
// own: a client alternating between two instances gets the burst and then
// the refill, as from one bucket, within a tenth.
TEST_F(SharedBackendTest, TheRateLimitHoldsAcrossInstances) {
  ASSERT_NO_FATAL_FAILURE(StartTwo({{"rate_limit_per_second", "10"}, {"rate_limit_burst", "40"}}));
  Game onA(*a);
  Game onB(*b);
  auto allowed = [&](int requests) {
    int n = 0;
    for (int i = 0; i < requests; ++i) n += (i % 2 == 0 ? onA : onB).Version().find("403") == std::string::npos;
    return n;
  };
  const int atOnce = allowed(100);
  EXPECT_GE(atOnce, 36);
  EXPECT_LE(atOnce, 44);
  a->AdvanceClock(3000);
  const int refilled = allowed(100);
  EXPECT_GE(refilled, 27) << "30 tokens refilled in 3 s";
  EXPECT_LE(refilled, 33);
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
