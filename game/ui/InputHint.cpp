/*
 * Keeps a label's text matched to the latest input source. On stores the three texts and shows the
 * touch one; Start then chooses by the current source, and Update calls Show only when the source
 * differs from shown_, so the label is not rewritten every frame.
 */
#include "game/ui/InputHint.h"

#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"

namespace game {

InputHint& InputHint::On(engine::Label& label, std::string touch, std::string mouse, std::string keys) {
  auto& hint = label.Object().Add<InputHint>();
  hint.label = &label;
  // Must come before the move below, which leaves touch with unspecified contents.
  label.SetText(touch);
  hint.touchText = std::move(touch);
  hint.mouseText = std::move(mouse);
  hint.keysText = std::move(keys);
  return hint;
}

void InputHint::RequiredFields(engine::FieldCheck& check) const { check.Require(label, "label"); }

const std::string& InputHint::TextFor(engine::InputSource source) const {
  switch (source) {
    case engine::InputSource::kMouse: return mouseText;
    case engine::InputSource::kKeyboard: return keysText;
    // Breaks out to the return below, which also serves a source without a case here.
    case engine::InputSource::kTouch: break;
  }
  return touchText;
}

void InputHint::Start() {
  const engine::Input* input = Engine().input;
  Show(input ? input->lastSource() : engine::InputSource::kTouch);
}

void InputHint::Update() {
  const engine::Input* input = Engine().input;
  if (input && input->lastSource() != shown_) Show(input->lastSource());
}

void InputHint::Show(engine::InputSource source) {
  shown_ = source;
  label->SetText(TextFor(source));
}

}  // namespace game
