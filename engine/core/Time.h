// The frame clock. Logic reads only this, never the system clock.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  // Scaled game time since the app started, in seconds. Survives scene loads.
  double time() const { return time_; }
  // Scaled duration of the current frame, in seconds (0 while the time scale is 0).
  float deltaTime() const { return deltaTime_; }
  // Unscaled time since the app started and unscaled frame duration.
  double unscaledTime() const { return unscaledTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float timeScale() const { return timeScale_; }
  // Frames begun since the app started; the first frame is frame 1.
  std::uint64_t frameCount() const { return frameCount_; }

  // Physics advances in steps of this much game time.
  static constexpr float kFixedDeltaTime = 0.02f;

  // 0 freezes game time (and with it physics, Seconds() waits and animations);
  // negative values are clamped to 0.
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }

  // Called by the app once at the start of each frame with the real duration
  // of the previous frame.
  void BeginFrame(float unscaledDt) {
    ++frameCount_;
    unscaledDeltaTime_ = unscaledDt;
    unscaledTime_ += unscaledDt;
    deltaTime_ = unscaledDt * timeScale_;
    time_ += deltaTime_;
  }

  // The whole clock, so that a recorded run can start from the clock it
  // started from in play (game logic compares absolute times, and the
  // rounding of those comparisons depends on their magnitude).
  struct State {
    double time = 0.0;
    double unscaledTime = 0.0;
    std::uint64_t frameCount = 0;
    float timeScale = 1.0f;
  };
  State state() const { return {time_, unscaledTime_, frameCount_, timeScale_}; }
  void Restore(const State& s) {
    time_ = s.time;
    unscaledTime_ = s.unscaledTime;
    frameCount_ = s.frameCount;
    timeScale_ = s.timeScale;
    deltaTime_ = 0.0f;
    unscaledDeltaTime_ = 0.0f;
  }

 private:
  double time_ = 0.0;
  float deltaTime_ = 0.0f;
  double unscaledTime_ = 0.0;
  float unscaledDeltaTime_ = 0.0f;
  float timeScale_ = 1.0f;
  std::uint64_t frameCount_ = 0;
};

}  // namespace engine
