// The SQLite server's files and disk trouble, through the real server: who
// may read the files, the database deleted under the running server, a
// failed sync, a disk that fills up and gets space back.
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "tests/server/LiveServer.h"
#include "tests/support/TmpfsMount.h"

namespace servertest {
namespace {

using testsupport::TmpfsMount;

int ErrorLines(const std::string& log) {
  static const std::regex error(" error: ");
  return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), error), std::sregex_iterator()));
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat s {};
  return stat(path.c_str(), &s) == 0 ? s.st_mode & 0777 : 0;
}

// The server inherits the most permissive umask there is.
class PermissiveUmask {
 public:
  PermissiveUmask() : saved_(umask(0)) {}
  ~PermissiveUmask() { umask(saved_); }

 private:
  mode_t saved_;
};

// Each test starts the server itself, after setting up what it runs under.
class DatabaseFilesTest : public LiveServer {
 protected:
  void SetUp() override {}
};

TEST_F(DatabaseFilesTest, OnlyTheServersUserMayReadThemWhateverTheUmask) {
  {
    PermissiveUmask open;
    ASSERT_TRUE(server.Start()) << server.log();
  }
  Game player(server);
  ASSERT_EQ(player.UserName("privatecat"), "1");
  const std::string db = server.database().string();
  for (const std::string& file : {db, db + "-wal", db + "-shm"}) {
    EXPECT_EQ(ModeOf(file), 0600) << file;
  }
  EXPECT_TRUE(std::filesystem::exists(server.dir() / ".scores.db.created"));

  // A database an older server left readable is made private at the start.
  EXPECT_EQ(server.Stop(), 0);
  ASSERT_EQ(chmod(db.c_str(), 0644), 0);
  ASSERT_TRUE(server.Start()) << server.log();
  EXPECT_EQ(ModeOf(db), 0600);
  EXPECT_EQ(Game(server).UserName("privatecat"), "-2");
}

TEST_F(DatabaseFilesTest, ADeletedDatabaseStopsTheWritesAndIsNotMadeAgainEmpty) {
  ASSERT_TRUE(server.Start()) << server.log();
  Game player(server);
  ASSERT_EQ(player.UserName("deletecat"), "1");
  ASSERT_EQ(player.Upload("deletecat", 500), "1");
  const std::string db = server.database().string();
  for (const std::string& file : {db, db + "-wal", db + "-shm"}) ASSERT_TRUE(std::filesystem::remove(file)) << file;

  // Noticed without a change coming in, once.
  EXPECT_TRUE(Eventually([&] { return ErrorLines(server.log()) > 0; })) << server.log();
  EXPECT_NE(server.log().find(db + " was deleted"), std::string::npos) << server.log();
  EXPECT_EQ(player.Upload("deletecat", 900), "Connection failed") << "not acknowledged into a file nobody reads";
  EXPECT_EQ(player.UserName("lostcat1"), "Connection failed");
  EXPECT_EQ(ErrorLines(server.log()), 1) << server.log();
  EXPECT_EQ(player.RankOne(500, "deletecat"), "1") << "what it has is still read\n" << server.log();

  // The restart does not start an empty leaderboard in its place.
  EXPECT_EQ(server.Stop(), 0);
  ASSERT_TRUE(server.Start()) << server.log();
  Game after(server);
  EXPECT_EQ(after.UserName("lostcat1"), "Connection failed");
  EXPECT_FALSE(std::filesystem::exists(db));
  EXPECT_NE(server.log().find("is missing, but a database was created there before"), std::string::npos)
      << server.log();
}

TEST_F(DatabaseFilesTest, AFailedSyncStopsTheWriterUntilTheRestart) {
  const auto trigger = server.dir() / "fail-syncs";
  server.FailSyncsWhile(trigger);
  ASSERT_TRUE(server.Start()) << server.log();
  Game player(server);
  ASSERT_EQ(player.UserName("synccat1"), "1");
  ASSERT_EQ(player.Upload("synccat1", 700), "1");

  std::ofstream(trigger).put('x');
  EXPECT_EQ(player.UserName("synccat2"), "Connection failed") << "the change whose sync failed";
  std::filesystem::remove(trigger);
  // The disk syncs again, but what the kernel dropped is unknown: nothing
  // more is acknowledged on top of it.
  EXPECT_EQ(player.UserName("synccat3"), "Connection failed");
  EXPECT_EQ(player.Upload("synccat1", 800), "Connection failed");
  EXPECT_EQ(player.RankOne(700, "synccat1"), "1") << "reads go on";
  EXPECT_EQ(ErrorLines(server.log()), 1) << server.log();

  // The restart's recovery decides; synccat2 may be there or not.
  server.Kill();
  ASSERT_TRUE(server.Start()) << server.log();
  Game after(server);
  EXPECT_EQ(after.UserName("synccat1"), "-2") << "acknowledged before the failure: kept";
  EXPECT_EQ(after.RankOne(700, "synccat1"), "1");
  EXPECT_EQ(after.UserName("synccat3"), "1") << "refused after the failure: never written";
  EXPECT_EQ(after.Upload("synccat1", 800), "1");
}

// A disk that fills while the log of changes is young (below its checkpoint
// size), so the log holds most of the disk: once there is room for the
// data, the log is written into the database and truncated, and the changes
// come back, more of them than the freed space alone would hold.
TEST(DiskFullTest, WritesComeBackAsSoonAsThereIsRoomForTheirData) {
  TmpfsMount disk(1 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.reason();
  std::ofstream(disk.dir() / "filler") << std::string(300 << 10, 'x');
  ServerProcess server({{"database", (disk.dir() / "scores.db").string()}});
  ASSERT_TRUE(server.Start()) << server.log();
  Game player(server);
  int made = 0;
  for (; made < 1000; ++made) {
    if (player.UserName("fullcat" + std::to_string(10000 + made)) != "1") break;
  }
  ASSERT_LT(made, 1000) << "the disk filled";
  ASSERT_GT(made, 10);
  EXPECT_EQ(player.Upload("fullcat10000", 100), "Connection failed");

  // The first checkpoint writes the whole database (every table's pages)
  // out of the log: the room freed must hold it.
  disk.Release(200 << 10);
  // Each name takes about 9 KB of log: 60 would not fit into the 200 KB.
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(player.UserName("roomcat" + std::to_string(10000 + i)), "1") << i << "\n" << server.log();
  }
  for (int i = 0; i < made; i += 7) EXPECT_EQ(player.UserName("fullcat" + std::to_string(10000 + i)), "-2") << i;
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace servertest
