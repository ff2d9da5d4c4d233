// Input: the touches of this frame. Every source (SDL fingers, the mouse, the
// keyboard and gamepad as a virtual finger, scripted touches in tests) ends up
// as touches; game code sees nothing else.
#pragma once

#include <vector>

#include "engine/core/Math.h"

union SDL_Event;

namespace engine {

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCanceled };

struct Touch {
  int fingerId = 0;
  // Screen pixels of the game's view, origin bottom-left, y growing upwards.
  Vec2 position;
  TouchPhase phase = TouchPhase::kBegan;
};

class Input {
 public:
  Input() = default;
  virtual ~Input() = default;

  // Feeds one SDL event (window runs). Events are turned into touches at the
  // next BeginFrame.
  virtual void HandleEvent(const SDL_Event& event);
  // Takes the snapshot of touches for this frame. `viewport` is the game's
  // view inside the window in window pixels (y down), `screen` its size.
  virtual void BeginFrame(Rect viewport);

  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_[static_cast<std::size_t>(index)]; }
  const std::vector<Touch>& touches() const { return touches_; }

 protected:
  std::vector<Touch> touches_;
};

}  // namespace engine
