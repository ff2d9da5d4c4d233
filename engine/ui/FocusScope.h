// FocusScope: marks a panel or window (and everything under it) as one place
// the keyboard and the gamepad move in. The front-most shown scope is the
// current one (UiEventSystem): Tab / Shift+Tab and the arrows move the focus
// among its buttons, sliders and text fields (not those of a scope nested in
// it), Enter or A presses the focused button or, with none, the default
// button, and Escape or B presses the cancel button. A scope without a cancel
// button is a window that must be answered: Escape does nothing there. When
// a scope becomes the current one its first text field takes the focus.
//
// Defaults and cancels are lists: the first one shown and interactable
// counts, so a result window whose "OK" and success buttons take turns names
// both.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Button;

class FocusScope : public Component {
 public:
  void AddDefault(Button& button) { defaults_.emplace_back(button); }
  void AddCancel(Button& button) { cancels_.emplace_back(button); }

  // The first shown, enabled and interactable default (or cancel) button.
  Button* DefaultButton() const { return FirstUsable(defaults_); }
  Button* CancelButton() const { return FirstUsable(cancels_); }

  // Counts the times the scope was shown, so a window closed and opened
  // again between two frames still opens afresh.
  void OnEnable() override { ++openings_; }
  unsigned openings() const { return openings_; }

 private:
  static Button* FirstUsable(const std::vector<Ref<Button>>& buttons);

  std::vector<Ref<Button>> defaults_;
  std::vector<Ref<Button>> cancels_;
  unsigned openings_ = 0;
};

// The scope `o` belongs to: the nearest FocusScope at or above it (null
// when none).
FocusScope* ScopeOf(SceneObject& o);

}  // namespace engine
