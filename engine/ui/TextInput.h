// TextInput: one line of text the player types. A tap focuses it (starting
// SDL text input, which brings up the on-screen keyboard where there is
// one); typed text, backspace and Enter then go to it, and a tap anywhere
// else ends the editing. Enter submits and ends the editing. The text never
// exceeds characterLimit code points. Its background is the Image on the
// same object, if any.
//
// Editing is a desktop field's: Backspace, Ctrl+Backspace (the last word),
// Ctrl+A (select all: what is typed or pasted next replaces the text,
// Backspace clears it) and pasting. What is typed or pasted keeps only the
// characters the field accepts: no control characters (one line) and none
// the UI font cannot show (they would draw as empty boxes); the rest is cut
// to characterLimit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextTexture.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class UiDraw;

class TextInput : public Component {
 public:
  std::string placeholder;
  // Most code points the text may hold; 0 or less: no limit.
  int characterLimit = 0;
  bool interactable = true;
  float fontSize = 40.0f;  // reference pixels
  Color textColor = Color::Hex(0x323232);
  Color placeholderColor = Color::Hex(0x323232, 0.45f);
  Color caretColor = Color::Hex(0x323232);
  bool bold = false;
  HorizontalAlign align = HorizontalAlign::kLeft;
  float padding = 20.0f;  // reference pixels left and right of the text

  Color selectionColor = Color::Hex(0x9CC3E8);

  // Called with the text after each change by typing (or SetText with notification).
  UiEvent<const std::string&> onValueChanged;
  // Called with the text when Enter is pressed while focused.
  UiEvent<const std::string&> onSubmit;
  // Called with the text whenever editing ends (submit, tap elsewhere, Blur).
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Sets the text, cut to characterLimit; notifies onValueChanged when it changed.
  void SetText(std::string text, bool notify = true);

  bool focused() const { return focused_; }
  // Starts editing (when shown, enabled and interactable). On the frame loop only.
  void Focus();
  // Ends editing, if this input is being edited.
  void Blur();

  // Keyboard input for this frame while focused (called by UiEventSystem):
  // backspaces first, then the typed text, then Enter.
  void ApplyKeyboard(std::string_view typed, int backspaces, bool submit);
  // This frame's editing steps, in order (called by UiEventSystem).
  void ApplyEdits(const std::vector<TextEdit>& edits);
  // Enter: calls onSubmit and ends the editing. Says whether anything
  // listens (otherwise the panel's default button takes the Enter).
  bool Submit();
  // The whole text is selected (Ctrl+A) and the next edit replaces it.
  bool allSelected() const { return allSelected_; }

  void Draw(const UiDraw& draw, const UiFrame& frame);
  void OnDisable() override;

 private:
  friend class UiEventSystem;
  std::string Limited(std::string text) const;
  // `text` without the characters this field refuses.
  std::string Accepted(std::string_view text);

  std::string text_;
  bool focused_ = false;
  bool allSelected_ = false;
  double focusTime_ = 0.0;
  TextTexture cache_;
  TextSpec spec_;
};

}  // namespace engine
