// FrameTap: sees, and may replace, what a frame takes from outside the
// simulation: the frame's duration, the view size, and the touches and menu
// key after the input snapshot (after keys and the gamepad became a finger,
// and after the ad service took the touches while a video shows). A run's
// recorder and its replay are taps; the app has at most one.
//
// Called by App::Frame on the main thread, in the frame order:
//   BeforeFrame → clock → physics → View → input snapshot → ad service → AfterInput
//   → Starts, Updates, ... → destroys → AfterFrame → scene load.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class FrameTap {
 public:
  virtual ~FrameTap() = default;
  // Before the clock: `dt` is the frame's duration as the loop measured it.
  virtual void BeforeFrame(float& dt) { (void)dt; }
  // The game's view in pixels this frame (layout, touch mapping, screen size).
  virtual void View(Rect& viewport) { (void)viewport; }
  // After the input snapshot and the ad service's frame, before any Start
  // or Update: EngineContext::input holds what the game sees this frame.
  virtual void AfterInput() {}
  // After the frame's destroys, before its scene load (a scene replaced in
  // this frame still stands).
  virtual void AfterFrame() {}
};

}  // namespace engine
