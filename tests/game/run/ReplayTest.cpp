// Runs recorded while a player (the autoplay bot, with planned mistakes,
// pauses, focus losses and continuation videos) plays with a window's
// jittered frame times, then played again by the verifier from their replay
// files: every run comes out the same, bit for bit, and a replay with one
// input or one frame time changed does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "game/run/RunReplay.h"
#include "protocol/Replay.h"
#include "tests/support/RecordedRuns.h"
#include "verify/Verifier.h"

namespace {

using protocol::ReplayEventKind;
using Recorded = testsupport::RecordedRun;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRuns = 20;  // the sanitizer builds run every frame several times slower
#else
constexpr int kRuns = 50;
#endif

class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    runs_ = new std::vector<Recorded>(testsupport::RecordPlayerRuns(kRuns, error));
    ASSERT_TRUE(error.empty()) << error;
  }
  static void TearDownTestSuite() {
    delete runs_;
    runs_ = nullptr;
    // The verifier's scene holds the process's one live run controller: a
    // later suite's scene would give its own up to it.
    delete verifier_;
    verifier_ = nullptr;
  }

  static verify::Verifier& Verifier() {
    if (!verifier_) {
      verifier_ = new verify::Verifier();
      EXPECT_TRUE(verifier_->Init()) << verifier_->error();
    }
    return *verifier_;
  }

  static std::string File(const protocol::Replay& r) {
    auto file = protocol::WriteReplay(r);
    EXPECT_TRUE(file) << file.error();
    return file ? file.value() : std::string();
  }

  static std::vector<Recorded>* runs_;
  static verify::Verifier* verifier_;
};
std::vector<Recorded>* ReplayTest::runs_ = nullptr;
verify::Verifier* ReplayTest::verifier_ = nullptr;

bool Has(const protocol::Replay& r, ReplayEventKind kind, int value = -1) {
  return std::any_of(r.events.begin(), r.events.end(), [&](const protocol::ReplayEvent& e) {
    return e.kind == kind && (value < 0 || e.value == value);
  });
}

TEST_F(ReplayTest, EveryRecordedRunReplaysToTheSameOutcomeBitForBit) {
  ASSERT_EQ(static_cast<int>(runs_->size()), kRuns);
  std::set<game::ObstacleKind> kinds;
  std::set<std::uint64_t> seeds;
  std::vector<std::size_t> sizes;
  for (const Recorded& r : *runs_) {
    kinds.insert(r.killedBy.begin(), r.killedBy.end());
    seeds.insert(r.replay.seed);
    const std::string file = File(r.replay);
    sizes.push_back(file.size());
    const verify::Verdict v = Verifier().Verify(file);
    const game::RunOutcome& want = r.outcome;
    const game::RunOutcome& got = v.outcome;
    SCOPED_TRACE("seed " + std::to_string(r.replay.seed) + ", " + std::to_string(r.replay.frameTimes.size()) + " frames");
    EXPECT_EQ(v.kind, verify::VerdictKind::kOk) << v.reason;
    EXPECT_TRUE(got.ended);
    EXPECT_EQ(got.score, want.score);
    EXPECT_EQ(got.treats, want.treats);
    EXPECT_EQ(got.endFrame, want.endFrame);
    // Bit for bit: == on floats would also pass +0 for -0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.catX), std::bit_cast<std::uint32_t>(want.catX));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.catY), std::bit_cast<std::uint32_t>(want.catY));
  }
  // The runs are what the test says they are.
  EXPECT_EQ(seeds.size(), runs_->size()) << "a fresh seed per run";
  EXPECT_EQ(kinds.size(), 4u) << "a death at every obstacle kind";
  const auto any = [](ReplayEventKind kind, int value = -1) {
    return std::any_of(runs_->begin(), runs_->end(), [&](const Recorded& r) { return Has(r.replay, kind, value); });
  };
  EXPECT_TRUE(any(ReplayEventKind::kAdResult, static_cast<int>(protocol::ReplayAdResult::kFinished))) << "a continued run";
  EXPECT_TRUE(any(ReplayEventKind::kAdResult, static_cast<int>(protocol::ReplayAdResult::kSkipped))) << "a skipped video";
  EXPECT_TRUE(any(ReplayEventKind::kAdResult, static_cast<int>(protocol::ReplayAdResult::kFailed))) << "a failed video";
  EXPECT_TRUE(any(ReplayEventKind::kAdReady, 0)) << "a continuation not offered";
  EXPECT_TRUE(any(ReplayEventKind::kMenuKey)) << "a pause";
  EXPECT_TRUE(std::any_of(runs_->begin(), runs_->end(), [](const Recorded& r) { return r.leftFromMenu; }))
      << "a run left from the menu";
  EXPECT_TRUE(any(ReplayEventKind::kFocusLost)) << "a focus loss";
  std::set<float> frameTimes;
  for (const Recorded& r : *runs_) frameTimes.insert(r.replay.frameTimes.begin(), r.replay.frameTimes.end());
  EXPECT_GT(frameTimes.size(), 3u) << "jittered frame times";
  std::sort(sizes.begin(), sizes.end());
  RecordProperty("replayBytesMedian", static_cast<int>(sizes[sizes.size() / 2]));
  RecordProperty("replayBytesMax", static_cast<int>(sizes.back()));
}

// The longest run with a gesture after the starting tap: the one to change.
const Recorded& RunToChange(const std::vector<Recorded>& runs) {
  const Recorded* best = &runs.front();
  for (const Recorded& r : runs) {
    if (r.replay.frameTimes.size() > best->replay.frameTimes.size()) best = &r;
  }
  return *best;
}

TEST_F(ReplayTest, OneChangedInputOrFrameTimeChangesTheOutcome) {
  const Recorded& run = RunToChange(*runs_);
  ASSERT_GT(run.outcome.score, 100.0);
  const auto differs = [&run](const protocol::Replay& changed) {
    const verify::Verdict v = Verifier().Verify(File(changed));
    EXPECT_EQ(v.kind, verify::VerdictKind::kMismatch);
    return !(v.outcome == run.outcome);
  };

  // The second touch of the run (the first after the touch that started it)
  // comes 40 frames later: the jump or duck it was comes too late.
  {
    protocol::Replay changed = run.replay;
    int began = 0;
    int finger = 0;
    std::uint32_t from = 0;
    for (const auto& e : changed.events) {
      if (e.kind == ReplayEventKind::kTouch && e.value == static_cast<std::uint8_t>(protocol::ReplayTouchPhase::kBegan) &&
          ++began == 2) {
        finger = e.finger;
        from = e.frame;
        break;
      }
    }
    ASSERT_EQ(began, 2);
    std::vector<protocol::ReplayEvent> kept;
    std::vector<protocol::ReplayEvent> moved;
    bool inGesture = false;
    for (const auto& e : changed.events) {
      const bool ours = e.kind == ReplayEventKind::kTouch && e.finger == finger && e.frame >= from;
      if (ours && !inGesture && e.frame == from) inGesture = true;
      if (inGesture && ours) {
        auto later = e;
        later.frame += 40;
        moved.push_back(later);
        if (e.value == static_cast<std::uint8_t>(protocol::ReplayTouchPhase::kEnded)) inGesture = false;
      } else {
        kept.push_back(e);
      }
    }
    kept.insert(kept.end(), moved.begin(), moved.end());
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    changed.events = kept;
    EXPECT_TRUE(differs(changed)) << "one gesture moved";
  }
  // One frame early in the run takes 5 ms longer.
  {
    protocol::Replay changed = run.replay;
    changed.frameTimes[60] += 0.005f;
    EXPECT_TRUE(differs(changed)) << "one frame time changed";
  }
}

}  // namespace
