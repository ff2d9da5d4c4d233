// lunadrift-verify as the score server and maintainers use it: runs the game
// recorded (lunadrift --record-runs) are verified, an edited claim is a
// mismatch, a bad file is refused, job mode answers one line a job, and a
// hostile replay that would run for ever is stopped by its CPU limit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Replay.h"
#include "tests/support/SceneFixture.h"

namespace {

// exitCode stays -1 when the command cannot be started or dies of a signal; lines holds one parsed
// value per line of stdout.
struct Outcome {
  int exitCode = -1;
  std::vector<nlohmann::json> lines;
};

// Runs cmd through the shell, so redirections in it work, and collects its whole stdout before
// parsing. Lines longer than the buffer arrive in pieces and are joined in out first.
Outcome Shell(const std::string& cmd) {
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string out;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // Parsing without exceptions turns a line that is not JSON into a discarded value. It still
    // counts in lines, so the size checks in the tests notice stray output.
    r.lines.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return r;
}

// The arguments go in unquoted, which lets callers add "< file", but also means that paths must
// not contain spaces or shell characters.
std::string Verify(const std::string& args) { return std::string(LUNADRIFT_VERIFY_EXE) + " " + args + " 2>/dev/null"; }

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // verifier is started on it.
  std::ofstream(p, std::ios::binary) << bytes;
}

// Both tests share one recording session of the game, made once for the suite. The tests read the
// recorded files and write their altered copies under other names in the same folder.
class VerifyExecutableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    const auto data = dir_->path() / "data";
    const auto runs = dir_->path() / "runs";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(runs);
    // The seed and the frame count are fixed, so that the session does not depend on chance. The
    // command must exit with 0 or the set-up fails.
    const std::string cmd = std::string(LUNADRIFT_EXE) + " --headless --scene MainScene --autoplay --seed 3 --frames 4000" +
                            " --data-dir " + data.string() + " --record-runs " + runs.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& f : std::filesystem::directory_iterator(runs)) files_.push_back(f.path().string());
    // Directory order is unspecified; sorting makes files_.front() a defined choice.
    std::sort(files_.begin(), files_.end());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static testsupport::TempDir* dir_;
  static std::vector<std::string> files_;
};
testsupport::TempDir* VerifyExecutableTest::dir_ = nullptr;
std::vector<std::string> VerifyExecutableTest::files_;

TEST_F(VerifyExecutableTest, RunsTheGameRecordedVerifyAndEditedOnesDoNot) {
  // Later steps use files_.front(), so the test stops here when there are too few recordings.
  ASSERT_GE(files_.size(), 2u) << "the autoplay runs of 4000 frames end at least twice";
  std::string all;
  for (const auto& f : files_) all += " " + f;
  const Outcome ok = Shell(Verify(all));
  EXPECT_EQ(ok.exitCode, 0);
  ASSERT_EQ(ok.lines.size(), files_.size());
  for (const auto& v : ok.lines) {
    EXPECT_EQ(v["verdict"], "ok") << v.dump();
    EXPECT_EQ(v["score"], v["claimedScore"]);
    EXPECT_GT(v["score"].get<double>(), 0.0);
    // endFrame is an index and claimedFrames a count: a run of 1200 frames ends at frame 1199.
    EXPECT_EQ(v["endFrame"].get<int>() + 1, v["claimedFrames"].get<int>());
    EXPECT_GE(v["cpuMs"].get<double>(), 0.0);
  }

  // The same run claiming 100 points more.
  auto replay = protocol::ReadReplay(ReadAll(files_.front())).replay;
  // Writing the replay anew keeps the file well formed, so the verifier has to play it to find the
  // difference. If the play gives 250, the claim is 350, and the check below sees 250 + 100 = 350.
  replay.score += 100;
  const auto edited = dir_->path() / "edited.ldr";
  WriteAll(edited, protocol::WriteReplay(replay).value());
  const Outcome mismatch = Shell(Verify(edited.string()));
  EXPECT_EQ(mismatch.exitCode, 1);
  ASSERT_EQ(mismatch.lines.size(), 1u);
  EXPECT_EQ(mismatch.lines[0]["verdict"], "mismatch");
  EXPECT_EQ(mismatch.lines[0]["score"].get<double>() + 100, mismatch.lines[0]["claimedScore"].get<double>());
  EXPECT_NE(mismatch.lines[0]["reason"].get<std::string>().find("claims"), std::string::npos);

  // Refused: not a replay, and a file cut short; several files give the worst code.
  const auto junk = dir_->path() / "junk.ldr";
  WriteAll(junk, "not a replay at all");
  const auto cut = dir_->path() / "cut.ldr";
  // The first 30 bytes are those of a real replay, so the expected reason is "truncated" and not
  // "not-a-replay".
  WriteAll(cut, ReadAll(files_.front()).substr(0, 30));
  const Outcome refused = Shell(Verify(junk.string() + " " + cut.string() + " " + files_.front() + " " + edited.string()));
  // Alone, a good file gives 0, a mismatch 1 and a refused file 3. The four files here end in the
  // highest of these, 3, while the lines keep the order of the arguments.
  EXPECT_EQ(refused.exitCode, 3);
  ASSERT_EQ(refused.lines.size(), 4u);
  EXPECT_EQ(refused.lines[0]["verdict"], "refused");
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the reason free.
  EXPECT_EQ(refused.lines[0]["reason"].get<std::string>().rfind("not-a-replay", 0), 0u);
  EXPECT_EQ(refused.lines[1]["reason"].get<std::string>().rfind("truncated", 0), 0u);
  EXPECT_EQ(refused.lines[2]["verdict"], "ok");
  EXPECT_EQ(refused.lines[3]["verdict"], "mismatch");

  // A run that would need more frames than allowed.
  const Outcome capped = Shell(Verify("--max-frames 100 " + files_.front()));
  // A genuine run that is cut off at the limit ends with the same code as a mismatch, not as a
  // refused file.
  EXPECT_EQ(capped.exitCode, 1);
  EXPECT_EQ(capped.lines.at(0)["framesPlayed"], 100);
}

TEST_F(VerifyExecutableTest, JobModeAnswersOneLineAJobAndStopsARunawayJob) {
  ASSERT_FALSE(files_.empty());
  const std::string good = ReadAll(files_.front());
  // Ten bytes over the limit, so this job is refused for its size alone.
  auto oversized = std::string(protocol::kMaxReplayBytes + 10, 'x');
  const auto jobs = dir_->path() / "jobs";
  // A job is its length in decimal, a newline and exactly that many bytes, with nothing in
  // between: the length of the third job follows "abc" directly. The last good job is found only
  // if the bytes of the refused ones are skipped in full.
  WriteAll(jobs, std::to_string(good.size()) + "\n" + good + "3\nabc" + std::to_string(oversized.size()) + "\n" +
                     oversized + std::to_string(good.size()) + "\n" + good);
  const Outcome r = Shell(Verify("--jobs < " + jobs.string()));
  // Unlike file arguments, refused jobs do not change the exit code; their result is in the answer
  // lines.
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0]["verdict"], "ok");
  EXPECT_EQ(r.lines[1]["verdict"], "refused");
  EXPECT_EQ(r.lines[2]["reason"].get<std::string>().rfind("too-large", 0), 0u);
  EXPECT_EQ(r.lines[3]["verdict"], "ok") << "the verifier goes on after bad jobs";
  EXPECT_EQ(r.lines[3]["score"], r.lines[0]["score"]) << "a second play of the same replay";

  // Broken framing ends job mode with the usage code.
  const auto broken = dir_->path() / "broken";
  // Without a readable length the start of the next job cannot be found, so the verifier cannot go
  // on as it does after a refused job.
  WriteAll(broken, "twelve\n");
  EXPECT_EQ(Shell(Verify("--jobs < " + broken.string())).exitCode, 2);

  // A hand-made replay that never starts its run (no touch) and has the most
  // frames a replay may hold: far more CPU time than its limit of 0.1 s.
  protocol::Replay idle = protocol::ReadReplay(good).replay;
  idle.events.clear();
  // Each frame lasts a sixtieth of a second, and the count is exactly the maximum, so the replay
  // is not refused for its length and is really played.
  idle.frameTimes.assign(protocol::kMaxReplayFrames, 1.0f / 60.0f);
  const std::string idleFile = protocol::WriteReplay(idle).value();
  const auto runaway = dir_->path() / "runaway";
  WriteAll(runaway, std::to_string(idleFile.size()) + "\n" + idleFile);
  const Outcome stopped = Shell(Verify("--jobs --cpu-limit 0.1 < " + runaway.string()));
  // The stopped job still gets its answer line, and code 4 sets this end apart from the usage code
  // 2 above.
  EXPECT_EQ(stopped.exitCode, 4);
  ASSERT_EQ(stopped.lines.size(), 1u);
  EXPECT_EQ(stopped.lines[0]["verdict"], "failed");
}

}  // namespace
