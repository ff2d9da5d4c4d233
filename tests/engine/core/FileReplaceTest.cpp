// Whole-file replacement: a reader sees the old file or the new one, never a
// part, and a failure at any step says so and leaves no litter.
#include "engine/core/FileReplace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int FilesIn(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(FileReplaceTest, ReplacesTheWholeFileAndLeavesNothingElse) {
  testsupport::TempDir dir;
  const fs::path target = dir.path() / "shot.png";
  std::string why;
  ASSERT_TRUE(engine::CanReplaceFile(target.string(), &why)) << why;
  EXPECT_EQ(FilesIn(dir.path()), 0) << "the probe file is gone again";
  ASSERT_TRUE(engine::ReplaceFile(target.string(), "first", &why)) << why;
  ASSERT_TRUE(engine::ReplaceFile(target.string(), "second", &why)) << why;
  EXPECT_EQ(ReadText(target), "second");
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(FileReplaceTest, RefusesWhatItCannotReplaceWithOneReason) {
  testsupport::TempDir dir;
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir.path() / "folder";
  fs::create_directory(folder);
  for (const std::string& path : {std::string("/proc/version"), std::string("/dev/null"), fifo.string(),
                                 folder.string(), (dir.path() / "missing" / "x.png").string(), std::string()}) {
    SCOPED_TRACE(path);
    std::string why;
    EXPECT_FALSE(engine::CanReplaceFile(path, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find('\n'), std::string::npos);
    why.clear();
    EXPECT_FALSE(engine::ReplaceFile(path, "data", &why));
    EXPECT_FALSE(why.empty());
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(FilesIn(dir.path()), 2) << "no temporary file left behind";
}

// A disk that fills up mid-write (the file size limit stands in for it):
// the old file stays whole and the failure is reported.
TEST(FileReplaceTest, AWriteThatRunsOutOfSpaceFailsAndKeepsTheOldFile) {
  testsupport::TempDir dir;
  const fs::path target = dir.path() / "shot.png";
  std::string why;
  ASSERT_TRUE(engine::ReplaceFile(target.string(), "old", &why)) << why;

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = engine::ReplaceFile(target.string(), std::string(64 * 1024, 'x'), &why);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

}  // namespace
