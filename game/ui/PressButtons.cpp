/*
 * Frame works through the action list in order: next_ moves on only after success, so an action
 * whose target never appears holds back all later ones.
 */
#include "game/ui/PressButtons.h"

#include "engine/app/App.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextInput.h"

namespace game {

bool PressButtons::ParseType(std::string_view spec, Action& out) {
  // Splits at the first "=", so "Name=a=b" gives object "Name" and text "a=b".
  const std::size_t eq = spec.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  out = {std::string(spec.substr(0, eq)), true, std::string(spec.substr(eq + 1))};
  return true;
}

void PressButtons::Frame() {
  // With wait_ starting at 10, the tenth call is the first to act.
  if (done() || --wait_ > 0) return;
  wait_ = 1;  // until the action can be done, try again every frame
  const Action& action = actions_[next_];
  engine::SceneObject* o = app_.scenes().FindObject(action.object);
  if (!o || !o->activeInHierarchy()) return;
  if (action.type) {
    auto* input = o->GetInChildren<engine::TextInput>();
    if (!input) return;
    input->SetText(action.text);
  } else {
    auto* button = o->Get<engine::Button>();
    if (!button || !button->Click()) return;
  }
  ++next_;
  wait_ = kFramesBetween;
}

}  // namespace game
