// Input: the touches of this frame. Every source (SDL fingers, the mouse, the
// keyboard and gamepad as a virtual finger, scripted touches in tests) ends up
// as touches; game code sees nothing else.
#pragma once

#include <string>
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

  // Keyboard text for the focused text input, gathered from the events fed
  // since the previous BeginFrame: the UTF-8 text typed, the number of
  // backspace presses and whether Enter was pressed.
  const std::string& textTyped() const { return textTyped_; }
  int backspaces() const { return backspaces_; }
  bool submitPressed() const { return submitPressed_; }

 protected:
  // Moves the text gathered by HandleEvent into this frame's snapshot.
  // Subclasses that override BeginFrame call it (or fill the fields below).
  void TakeTextSnapshot();

  std::vector<Touch> touches_;
  std::string textTyped_;
  int backspaces_ = 0;
  bool submitPressed_ = false;
  // Gathered by HandleEvent until the next snapshot.
  std::string pendingText_;
  int pendingBackspaces_ = 0;
  bool pendingSubmit_ = false;
};

}  // namespace engine
