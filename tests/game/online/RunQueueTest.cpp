// The queue of unsent run replays on disk: the last ten kept, whole files
// only, what a restart finds, and damaged files dropped with a line.
#include "game/online/RunQueue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/Replay.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;
using game::RunQueue;

// A small valid replay file, told apart by its seed.
std::string ReplayBytes(std::uint64_t seed, std::size_t frames = 120) {
  protocol::Replay r;
  r.buildId = "test-build";
  r.seed = seed;
  r.score = static_cast<double>(seed);
  r.frameTimes.assign(frames, 1.0f / 60.0f);
  r.events.push_back({10, protocol::ReplayEventKind::kTouch, 1, 0, 900, 500});
  return protocol::WriteReplay(r).value();
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(folder)) names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint64_t> Sequences(const RunQueue& q) {
  std::vector<std::uint64_t> s;
  for (const RunQueue::Entry& e : q.entries()) s.push_back(e.sequence);
  return s;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class RunQueueTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  fs::path folder = dir.path() / RunQueue::kFolderName;
};

TEST_F(RunQueueTest, KeepsTheLastTenAndARestartFindsThemInOrder) {
  {
    RunQueue q;
    ASSERT_TRUE(q.Open(folder));
    for (std::uint64_t i = 1; i <= 12; ++i) EXPECT_EQ(q.Add(i % 2 ? "tabbycat" : "calico", ReplayBytes(i)), i);
    EXPECT_EQ(Sequences(q), (std::vector<std::uint64_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    q.Remove(5);
    q.Remove(99);  // gone already: nothing happens
    q.WaitForWrites();
    std::vector<std::string> expected;
    for (const RunQueue::Entry& e : q.entries()) expected.push_back(RunQueue::FileName(e.sequence, e.username));
    std::sort(expected.begin(), expected.end());
    // Whole files only: no temporary file is left beside them.
    EXPECT_EQ(FilesIn(folder), expected);
    EXPECT_EQ(RunQueue::FileName(7, "tabbycat"), "run-0000000007-tabbycat.ldr");
  }
  RunQueue again;
  ASSERT_TRUE(again.Open(folder));
  EXPECT_EQ(Sequences(again), (std::vector<std::uint64_t>{3, 4, 6, 7, 8, 9, 10, 11, 12}));
  for (const RunQueue::Entry& e : again.entries()) {
    EXPECT_EQ(e.bytes, ReplayBytes(e.sequence)) << e.sequence;
    EXPECT_EQ(e.username, e.sequence % 2 ? "tabbycat" : "calico");
  }
  // Numbering goes on after the newest, so the order survives restarts.
  EXPECT_EQ(again.Add("tabbycat", ReplayBytes(13)), 13u);
  EXPECT_EQ(again.Add("tabbycat", ReplayBytes(14)), 14u);
  EXPECT_EQ(again.entries().front().sequence, 4u) << "the oldest went to make room";
}

TEST_F(RunQueueTest, WhatDoesNotReadIsDroppedWithALineAndTheRestLoads) {
  fs::create_directories(folder);
  const std::string good = ReplayBytes(2);
  struct Bad {
    const char* name;
    std::string bytes;
  };
  const Bad bad[] = {
      {"run-0000000001-tabbycat.ldr", good.substr(0, good.size() / 2)},  // truncated
      {"run-0000000003-tabbycat.ldr", std::string(200, 'x')},           // not a replay
      {"run-0000000004-tabbycat.ldr", ""},
      {"run-0000000005-tabbycat.ldr", std::string(protocol::kMaxReplayBytes + 1, '\0')},
  };
  for (const Bad& b : bad) WriteFile(folder / b.name, b.bytes);
  std::string flipped = good;
  flipped[flipped.size() - 3] ^= 0x40;  // inside the checksummed frame
  WriteFile(folder / "run-0000000006-tabbycat.ldr", flipped);
  ASSERT_EQ(::mkfifo((folder / "run-0000000007-tabbycat.ldr").c_str(), 0600), 0);
  WriteFile(folder / "run-0000000002-tabbycat.ldr", good);
  // A write that never finished, and files that are not the queue's.
  WriteFile(folder / "run-0000000008-tabbycat.ldr.4242.tmp", good.substr(0, 10));
  WriteFile(folder / "notes.txt", "mine");
  WriteFile(folder / "run-0000000009-tab.by.ldr", good);  // no username of the game's form

  testsupport::LogCapture log;
  RunQueue q;
  ASSERT_TRUE(q.Open(folder));
  ASSERT_EQ(Sequences(q), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(q.entries().front().bytes, good);
  EXPECT_EQ(q.Add("tabbycat", ReplayBytes(10)), 3u);
  q.WaitForWrites();
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"notes.txt", "run-0000000002-tabbycat.ldr",
                                                       "run-0000000003-tabbycat.ldr", "run-0000000009-tab.by.ldr"}));
  EXPECT_EQ(ReplayBytes(10), q.Find(3)->bytes);
  // One line for each dropped replay, naming its file.
  ASSERT_EQ(log.lines.size(), 6u);
  for (const char* name : {"run-0000000001", "run-0000000003", "run-0000000004", "run-0000000005", "run-0000000006",
                           "run-0000000007"}) {
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [name](const std::string& l) {
                              return l.find(name) != std::string::npos && l.find("dropped") != std::string::npos;
                            }),
              1)
        << name;
  }
}

TEST_F(RunQueueTest, WithoutAFolderTheQueueLivesInMemoryAndAFailedWriteIsLogged) {
  // A file where the folder should be: the queue cannot be kept on disk.
  WriteFile(folder, "in the way");
  testsupport::LogCapture log;
  RunQueue q;
  EXPECT_FALSE(q.Open(folder));
  EXPECT_FALSE(q.persistent());
  EXPECT_EQ(q.Add("tabbycat", ReplayBytes(1)), 1u);
  EXPECT_EQ(q.entries().size(), 1u);
  EXPECT_EQ(log.lines.size(), 1u);

  // The folder goes away under an open queue: the write fails, is logged on
  // the main thread, and the run stays queued in memory.
  const fs::path gone = dir.path() / "gone";
  RunQueue q2;
  ASSERT_TRUE(q2.Open(gone));
  fs::remove(gone);
  q2.Add("tabbycat", ReplayBytes(2));
  q2.WaitForWrites();
  EXPECT_EQ(q2.entries().size(), 1u);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[1].find("could not be kept on disk"), std::string::npos) << log.lines[1];
}

}  // namespace
