// InputHint: a label that names the input the player uses. It shows one of
// three texts by the device of the latest press (engine::Input::lastSource):
// "Tap" and "swipe down" on a touch screen, "Click" and "drag down" with a
// mouse, "Space" and "Down" on a keyboard or gamepad. It follows the player's
// device whenever it changes, also while shown.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/input/Input.h"

namespace engine {
class Label;
}

namespace game {

class InputHint : public engine::Component {
 public:
  engine::Label* label = nullptr;
  std::string touchText;
  std::string mouseText;
  std::string keysText;

  // Adds a hint to the label's object, the label showing the touch text
  // until the hint starts.
  static InputHint& On(engine::Label& label, std::string touch, std::string mouse, std::string keys);

  void RequiredFields(engine::FieldCheck& check) const override;
  void Start() override;
  void Update() override;

  // The text for a device.
  const std::string& TextFor(engine::InputSource source) const;

 private:
  void Show(engine::InputSource source);
  engine::InputSource shown_ = engine::InputSource::kTouch;
};

}  // namespace game
