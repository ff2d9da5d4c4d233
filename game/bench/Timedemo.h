// Timedemo: `lunadrift --bench`. Measures startup, then lets the autoplay bot
// play "MainScene" headless for ten minutes of game time at a fixed 60 Hz
// with the software renderer drawing every 1280x720 frame, and prints one
// JSON line with the figures and whether each meets its goal.
//
// Startup is measured first, in the same process, before any other app
// exists: from the process start (this library's static initialisation,
// just before main) and from the moment the renderer (the window, or the
// offscreen target) exists, to the end of the first frame in which
// "MainMenu" is the current scene — its buttons take touches from the next
// frame on. The store is filled beforehand with a record of a returning
// player: a high score, a balance of treats, two outfits bought and worn.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace engine {
struct AppOptions;
}

namespace game {

struct TimedemoSettings {
  double gameSeconds = 600.0;  // game time the bot plays
  std::uint64_t seed = 1;      // --seed replaces it
  int width = 1280;
  int height = 720;
};

class Timedemo {
 public:
  Timedemo() = delete;

  // Runs the benchmark; `appOptions` supplies --seed and --data-dir (the
  // folder for the benchmark's store; a fresh temporary folder otherwise).
  // Writes the JSON line to `out`. Returns the process exit code: 0 when the
  // run completed (goals missed are reported, not failures), 1 when the app
  // could not start.
  static int Run(const engine::AppOptions& appOptions, std::ostream& out);

  // Per-frame goals, in microseconds.
  static constexpr double kUpdateP99GoalUs = 30.0;
  static constexpr double kStartupGoalUs = 150000.0;
  static constexpr double kFrameBudgetUs = 8330.0;  // a 120 Hz frame
};

}  // namespace game
