// The replay file: what is written reads back the same, a 5-minute run fits
// in 8 KiB, every kind of bad file is refused with its reason, and a seeded
// fuzz run (a million inputs in the dev build) never crashes the reader.
#include <gtest/gtest.h>

#include <zstd.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "protocol/Replay.h"
#include "tests/protocol/ReplayFuzzInput.h"

namespace protocol {
namespace {

// A run as a player's would look: the frame loop's whole-millisecond frame
// times from a jittery 60 Hz window, and a tap or a swipe every second or
// two at varying places.
Replay PlayerLikeRun(int frames, std::uint32_t seed) {
  // The generator's numbers are fixed by the seed, but the distributions may turn them into
  // different values in another standard library, so a run repeats exactly only within one
  // library.
  std::mt19937 rng(seed);
  std::normal_distribution<double> vsync(1.0 / 60.0, 0.0008);
  std::uniform_int_distribution<int> gap(40, 110);
  std::uniform_int_distribution<int> spot(-400, 400);
  Replay r;
  r.buildId = "1.4+0123456789ab.aarch64.GNU-12.2.0.box2d-2.4.1";
  r.seed = 0x1234'5678'9abc'def0ull ^ seed;
  r.score = 1500;
  r.treats = 42;
  r.viewWidth = 2400;
  r.viewHeight = 1080;
  r.clock = {123.456, 130.5, 7890, 1.0f, 0.0123f};
  double carry = 0.0;
  for (int f = 0; f < frames; ++f) {
    // About one frame in 300 takes 50 ms longer, as a hitch would, so the frame times are not all
    // close to 16.7 ms.
    const double measured = vsync(rng) + (rng() % 300 == 0 ? 0.05 : 0.0);
    r.frameTimes.push_back(engine::QuantiseFrameTime(measured, carry));
  }
  double ms = 0.0;
  for (float dt : r.frameTimes) ms += dt * 1000.0;
  // A float such as 0.017 is not exactly 17 ms, so the sum is slightly off a whole number and is
  // rounded, not cut.
  r.durationMs = static_cast<std::uint32_t>(std::llround(ms));
  int finger = 1000;
  // The longest touch lasts 29 frames, so this bound keeps each release inside the run. Touches
  // start at least 40 frames apart, so one ends before the next begins and the events come out in
  // frame order, which the writer demands.
  for (int f = 10; f + 30 < frames; f += gap(rng)) {
    const std::int32_t x = 960 + spot(rng);
    const std::int32_t y = 450 + spot(rng) / 2;
    const bool swipe = rng() % 3 == 0;
    r.events.push_back({static_cast<std::uint32_t>(f), ReplayEventKind::kTouch, finger, 0, x, y});
    // A swipe is held for 20 to 29 frames and a tap for 4 to 9. Both are longer than the 3 frames
    // in which a swipe moves, so the release stays last.
    const int held = swipe ? 20 + static_cast<int>(rng() % 10) : 4 + static_cast<int>(rng() % 6);
    if (swipe) {
      r.events.push_back({static_cast<std::uint32_t>(f + 2), ReplayEventKind::kTouch, finger, 1, x + 5, y - 110});
      r.events.push_back({static_cast<std::uint32_t>(f + 3), ReplayEventKind::kTouch, finger, 1, x + 6, y - 300});
    }
    // The finger lifts where the last move left it: 6 across and 300 up from the start for a
    // swipe, at the start for a tap.
    r.events.push_back({static_cast<std::uint32_t>(f + held), ReplayEventKind::kTouch, finger, 3, x + (swipe ? 6 : 0), y - (swipe ? 300 : 0)});
    ++finger;
  }
  return r;
}

// Uses EXPECT because ASSERT cannot return from a function that gives a value. On failure the
// empty text goes to the caller, where reading it is refused as truncated.
std::string MustWrite(const Replay& r) {
  auto file = WriteReplay(r);
  EXPECT_TRUE(file) << file.error();
  return file ? file.value() : std::string();
}

TEST(ReplayFormatTest, WhatIsWrittenReadsBackTheSame) {
  Replay r = PlayerLikeRun(600, 1);
  r.events.push_back({100, ReplayEventKind::kMenuKey});
  r.events.push_back({100, ReplayEventKind::kFocusLost});
  r.events.push_back({200, ReplayEventKind::kAdReady, 0, 1});
  r.events.push_back({300, ReplayEventKind::kAdResult, 0, 2});
  r.events.push_back({400, ReplayEventKind::kViewSize, 0, 0, 1920, 1080});
  // A negative finger and x check that signs survive.
  r.events.push_back({401, ReplayEventKind::kTouch, -3, 5, -100, 20});
  r.frameTimes[5] = 1.0f / 60.0f;  // the headless loop's frame time
  r.frameTimes[6] = 0.0f;
  // Zero and a quarter of a second are both accepted; 0.3 is refused by the writer, as a later
  // test shows.
  r.frameTimes[7] = 0.25f;
  // The events added above sit at the end, out of order, and the writer refuses that. A stable
  // sort keeps the menu key ahead of the lost focus, both on frame 100.
  std::stable_sort(r.events.begin(), r.events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
  const std::string file = MustWrite(r);
  const ReplayReadResult back = ReadReplay(file, r.buildId);
  ASSERT_TRUE(back.ok()) << back.error.reason;
  EXPECT_EQ(back.replay, r);
  EXPECT_TRUE(ReadReplay(MustWrite(Replay{.buildId = "x"})).ok()) << "a run of no frames";
}

TEST(ReplayFormatTest, AFiveMinuteRunTakesUnderEightKiB) {
  // 18,000 frames, five minutes at 60 a second.
  const Replay r = PlayerLikeRun(5 * 60 * 60, 2);
  const std::string file = MustWrite(r);
  // Puts the size in the test report, so growth can be seen before the limit is reached.
  RecordProperty("fiveMinuteBytes", static_cast<int>(file.size()));
  EXPECT_LT(file.size(), 8u * 1024u) << r.events.size() << " events";
}

TEST(ReplayFormatTest, CanvasSubunitsRoundTripAtEveryViewHeight) {
  for (int h : {480, 719, 720, 1080, 1081, 2160}) {
    for (float px : {0.0f, 1.0f, 123.4f, static_cast<float>(h) * 0.5f, static_cast<float>(h)}) {
      const std::int32_t sub = PixelsToCanvasSubunits(px, h);
      const float snapped = CanvasSubunitsToPixels(sub, h);
      // The allowed error is one subunit in pixels. The canvas is 1080 units high, so at a view
      // height of 2160 that is 2 / kCanvasSubunits pixels.
      EXPECT_NEAR(snapped, px, static_cast<float>(h) / 1080.0f / kCanvasSubunits) << h << " " << px;
      EXPECT_EQ(PixelsToCanvasSubunits(snapped, h), sub) << "snapping twice changes nothing";
    }
  }
}

TEST(ReplayFormatTest, BadFilesAreRefusedWithTheirReason) {
  const Replay r = PlayerLikeRun(900, 3);
  const std::string good = MustWrite(r);
  std::string wrongVersion = good;
  // The version byte follows the four bytes of the magic.
  wrongVersion[4] = 2;
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x40;
  std::string oversized = good;
  // The file still starts as a valid one, so its size has to be judged ahead of the trailing
  // bytes, which alone would count as damage.
  oversized.resize(kMaxReplayBytes + 1, 'x');
  const struct {
    const char* what;
    std::string file;
    ReplayRefusal refusal;
  } cases[] = {
      {"empty", "", ReplayRefusal::kTruncated},
      {"half the magic", good.substr(0, 2), ReplayRefusal::kTruncated},
      {"the header only", good.substr(0, 5), ReplayRefusal::kTruncated},
      {"cut in the body", good.substr(0, good.size() - 7), ReplayRefusal::kTruncated},
      {"a PNG", "\x89PNG\r\n\x1a\n", ReplayRefusal::kNotAReplay},
      {"another version", wrongVersion, ReplayRefusal::kWrongVersion},
      {"a flipped bit", flipped, ReplayRefusal::kDamaged},
      {"bytes after the body", good + "x", ReplayRefusal::kDamaged},
      {"over 256 KiB", oversized, ReplayRefusal::kTooLarge},
  };
  for (const auto& c : cases) {
    const ReplayReadResult read = ReadReplay(c.file, r.buildId);
    EXPECT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error.refusal, c.refusal) << c.what << ": " << read.error.reason;
    // rfind from position 0 tests for a prefix: each reason begins with the name of its refusal.
    EXPECT_EQ(read.error.reason.rfind(ReplayRefusalName(c.refusal), 0), 0u) << read.error.reason;
  }
  const ReplayReadResult otherBuild = ReadReplay(good, "1.4+ffffffffffff.x86_64.GNU-12.2.0.box2d-2.4.1");
  EXPECT_EQ(otherBuild.error.refusal, ReplayRefusal::kWrongBuild);
  // The message must name the build that recorded the run, so that a reader knows which one can
  // play it.
  EXPECT_NE(otherBuild.error.reason.find(r.buildId), std::string::npos) << otherBuild.error.reason;
}

TEST(ReplayFormatTest, WriterRefusesWhatTheFormatCannotHold) {
  const Replay good = PlayerLikeRun(100, 4);
  const auto refused = [](Replay r) { return !WriteReplay(r); };
  // Each case changes a fresh copy of the good run in one way, so a refusal can only come from
  // that change.
  EXPECT_TRUE(refused([&] { Replay r = good; r.frameTimes[3] = std::numeric_limits<float>::quiet_NaN(); return r; }()));
  EXPECT_TRUE(refused([&] { Replay r = good; r.frameTimes[3] = 0.3f; return r; }()));
  EXPECT_TRUE(refused([&] { Replay r = good; std::swap(r.events.front(), r.events.back()); return r; }()));
  // The run's 100 frames are numbered 0 to 99, so frame 100 is the first one outside it.
  EXPECT_TRUE(refused([&] { Replay r = good; r.events.push_back({100, ReplayEventKind::kMenuKey}); return r; }()));
  EXPECT_TRUE(refused([&] { Replay r = good; r.buildId = "has space"; return r; }()));
  EXPECT_TRUE(refused([&] { Replay r = good; r.score = 1.5; return r; }()));
  EXPECT_TRUE(refused([&] {
    Replay r = good;
    // These times stay below 0.2 seconds, so none is too long. A single odd value such as 1/60 is
    // accepted in the round trip; 2000 different ones are not.
    for (int i = 0; i < 2000; ++i) r.frameTimes.push_back(static_cast<float>(i) * 1e-4f);  // unquantised
    return r;
  }()));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers slow each input down, so these builds try a fifth as many.
constexpr int kFuzzInputs = 200'000;
#else
constexpr int kFuzzInputs = 1'000'000;
#endif

// Mutates valid files and valid bodies (recompressed, so the mutations get
// past the checksum into the parser), and feeds noise; whatever reads back
// writes again to the same file contents.
TEST(ReplayFormatTest, FuzzedFilesNeverCrashTheReader) {
  // A fixed seed makes a failing input come up again at the same step.
  std::mt19937_64 rng(20270104);
  // The 300-frame run has touches, the 40-frame one is too short for any, and the last has no
  // frames at all.
  const std::vector<std::string> seeds = {MustWrite(PlayerLikeRun(300, 5)), MustWrite(PlayerLikeRun(40, 6)),
                                          MustWrite(Replay{.buildId = "b"})};
  int read = 0;
  for (int i = 0; i < kFuzzInputs; ++i) {
    const std::string input = testsupport::MutatedReplayInput(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
    const ReplayReadResult result = ReadReplay(input);
    if (!result.ok()) {
      ASSERT_FALSE(result.error.reason.empty());
      continue;
    }
    ++read;
    auto again = WriteReplay(result.replay);
    ASSERT_TRUE(again) << again.error();
    // Compares the runs as read, not the bytes of the two files.
    ASSERT_EQ(ReadReplay(again.value()).replay, result.replay);
  }
  RecordProperty("readable", read);
  // Without a readable input the rewrite above would never run and the test would pass without
  // checking it.
  EXPECT_GT(read, 0) << "some mutations of bodies still read";
}

}  // namespace
}  // namespace protocol
