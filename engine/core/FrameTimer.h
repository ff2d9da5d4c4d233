// FrameTimer: the CPU cost of one frame, split by phase. The app laps it at
// the phase boundaries of App::Frame; each lap is one steady_clock read and
// nothing allocates, so it stays on in every build.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// One frame's cost in nanoseconds of wall time on the main thread.
struct FrameTiming {
  // Physics steps with their contact callbacks, the input snapshot, Starts,
  // Updates, tasks, animators, LateUpdates, end-of-frame tasks and destroys.
  std::int64_t logicNs = 0;
  std::int64_t renderNs = 0;     // drawing the scenes and the ad overlay (0 when not drawn)
  std::int64_t sceneLoadNs = 0;  // a pending scene load applied at the end of the frame
  std::int64_t storeNs = 0;      // the preference store write, when anything changed
  std::int64_t frameNs = 0;      // the whole frame: the sum of the above
};

class FrameTimer {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts a frame.
  void Begin() {
    current_ = {};
    start_ = lap_ = Clock::now();
  }
  // Adds the time since Begin or the previous lap to `phase`.
  void Lap(std::int64_t FrameTiming::*phase) {
    const Clock::time_point now = Clock::now();
    current_.*phase += std::chrono::duration_cast<std::chrono::nanoseconds>(now - lap_).count();
    lap_ = now;
  }
  // Ends the frame; last() then holds it.
  void End() {
    current_.frameNs = std::chrono::duration_cast<std::chrono::nanoseconds>(lap_ - start_).count();
    last_ = current_;
  }
  // The most recent finished frame (all zero before the first).
  const FrameTiming& last() const { return last_; }

 private:
  Clock::time_point start_{};
  Clock::time_point lap_{};
  FrameTiming current_;
  FrameTiming last_;
};

}  // namespace engine
