// Button: calls its listeners when clicked. A click is a touch that began on
// the button and ended on it while the button stayed shown and interactable.
// The Image on the same object, if any, is its picture, tinted while pressed
// or not interactable.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Component {
 public:
  bool interactable = true;
  Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledTint{1.0f, 1.0f, 1.0f, 0.5f};
  UiEvent<> onClick;

  // Binds a handler; handlers may be added at any time, also by a handler.
  void AddListener(std::function<void()> handler) { onClick.AddListener(std::move(handler)); }
  void RemoveAllListeners() { onClick.RemoveAllListeners(); }

  // Clicks the button from code: calls the listeners when the button is shown,
  // enabled and interactable, and says whether it did. On the frame loop only.
  bool Click();

  bool pressed() const { return pressed_; }
  // Colour multiplier for the button's picture right now.
  Color CurrentTint() const;

  void OnDisable() override { pressed_ = false; }

 private:
  friend class UiEventSystem;
  bool pressed_ = false;
};

}  // namespace engine
