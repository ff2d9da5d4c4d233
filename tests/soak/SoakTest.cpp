// Soak: the autoplay bot plays "MainScene" for minutes on end — runs end, the
// scene reloads, the continuation video is taken, one frame in ten is drawn
// (text textures, resized sprite copies and their worker, the ad card) —
// while the resident memory is sampled every simulated minute. After the first minute (pools, glyph and
// texture caches, the allocator's arenas are warm) it must stay flat. The
// sanitizer build runs the same test, so a leak or a use-after-free on any of
// those paths is reported there.
//
// The short form (five minutes) is part of the normal suite. The hour-long
// form runs only when LUNADRIFT_SOAK=1 is set, through the ctest label
// `soak`: LUNADRIFT_SOAK=1 ctest --preset asan -L soak
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/HouseAdService.h"
#include "engine/app/App.h"
#include "game/Game.h"
#include "game/run/AutoplayBot.h"
#include "game/scenes/Scenes.h"
#include "tests/support/SceneFixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUNADRIFT_SANITIZER_HEAP 1
// From the sanitizer runtime (sanitizer/allocator_interface.h, not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// VmRSS of this process in KiB, or -1 when /proc is not readable. Under
// AddressSanitizer freed blocks wait in its quarantine (256 MB), and under
// ThreadSanitizer its shadow memory and access history fill up, so the
// resident set grows whatever the game does; there the live heap the
// sanitizer's allocator reports stands in for it.
long ResidentKiB() {
#if defined(LUNADRIFT_SANITIZER_HEAP)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

class SoakTest : public testsupport::SceneFixture {
 protected:
  struct Outcome {
    std::vector<long> rssPerMinute;  // [0] after the first minute
    std::uint64_t runsStarted = 0;
    int videosShown = 0;
  };

  Outcome Play(int minutes) {
    game::Setup(app(), game::GameOptions{});
    auto bot = std::make_shared<game::AutoplayBot>(app());
    app().AddFrameHook([bot] { bot->Frame(); });
    Load(game::scenes::kMainScene);

    Outcome out;
    bool videoWasShowing = false;
    constexpr int kFramesPerMinute = 60 * 60;
    constexpr int kDrawEvery = 10;
    for (int minute = 1; minute <= minutes; ++minute) {
      for (int f = 0; f < kFramesPerMinute; ++f) {
        // Drawing every frame would make the hour-long form take hours under
        // the sanitizers; one in ten still goes through every drawing path.
        app().SetRenderEveryFrame(f % kDrawEvery == 0);
        app().Frame(engine::App::kHeadlessFrameTime);
        const bool showing = app().ads().showing();
        if (showing && !videoWasShowing) ++out.videosShown;
        videoWasShowing = showing;
      }
      out.rssPerMinute.push_back(ResidentKiB());
    }
    out.runsStarted = bot->runsStarted();
    return out;
  }

  // Growth of the resident set after the first minute, in KiB.
  static long GrowthAfterFirstMinute(const std::vector<long>& rss) {
    long peak = rss.front();
    for (long r : rss) peak = std::max(peak, r);
    return peak - rss.front();
  }

  void Check(const Outcome& out, long boundKiB) {
    // The bot really went round the loop: several runs (each "Play again"
    // reloads the scene) and a continuation video.
    EXPECT_GE(out.runsStarted, 2u);
    EXPECT_GE(out.videosShown, 1);
    ASSERT_FALSE(out.rssPerMinute.empty());
    ASSERT_GT(out.rssPerMinute.front(), 0) << "no VmRSS in /proc/self/status";
    std::string trace;
    for (long r : out.rssPerMinute) trace += std::to_string(r) + " ";
    EXPECT_LE(GrowthAfterFirstMinute(out.rssPerMinute), boundKiB) << "VmRSS per minute (KiB): " << trace;
  }
};

// The resident set may wobble by allocator bookkeeping, not grow by a leak.
constexpr long kGrowthBoundKiB = 8 * 1024;

TEST_F(SoakTest, FiveMinutesOfAutoplayKeepMemoryFlat) { Check(Play(5), kGrowthBoundKiB); }

TEST_F(SoakTest, OneHourOfAutoplayKeepsMemoryFlat) {
  const char* soak = std::getenv("LUNADRIFT_SOAK");
  if (!soak || std::string(soak) != "1") GTEST_SKIP() << "the hour-long soak runs with LUNADRIFT_SOAK=1 (ctest -L soak)";
  Check(Play(60), kGrowthBoundKiB);
}

}  // namespace
