/*
 * Turns accepted clicks into onClick calls and picks a tint from the button's state.
 */
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"

namespace engine {

bool Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

Color Button::CurrentTint() const {
  // Tested first, so disabledTint wins even while pressed_ is set.
  if (!interactable) return disabledTint;
  if (pressed_) return pressedTint;
  return Color::White();
}

}  // namespace engine
