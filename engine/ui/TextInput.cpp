/*
 * Holds, edits and draws a single line of text. Keyboard input is applied to a copy and goes
 * through SetText, which enforces the limit and notifies. Focus and Blur only ask the scene's
 * UiEventSystem to move the focus; neither writes focused_ itself. Draw must prepare the text
 * cache before it uses the measured width for scrolling and the caret.
 */
#include "engine/ui/TextInput.h"

#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiEventSystem.h"

namespace engine {

std::string TextInput::Limited(std::string text) const {
  if (characterLimit > 0) text.resize(Utf8Prefix(text, static_cast<std::size_t>(characterLimit)));
  return text;
}

void TextInput::SetText(std::string text, bool notify) {
  // Cut before comparing: with a limit of 5, typing x after "hello" gives "hello" again and
  // notifies nobody.
  text = Limited(std::move(text));
  if (text == text_) return;
  text_ = std::move(text);
  if (notify) onValueChanged.Invoke(text_);
}

void TextInput::Focus() {
  if (!interactable || !IsActiveAndEnabled()) return;
  GetScene().System<UiEventSystem>().SetFocus(this);
}

void TextInput::Blur() {
  if (focused_) GetScene().System<UiEventSystem>().SetFocus(nullptr);
}

void TextInput::OnDisable() { Blur(); }

void TextInput::ApplyKeyboard(std::string_view typed, int backspaces, bool submit) {
  // Working on a copy means one change notification for the whole batch, not one per key.
  std::string t = text_;
  for (int i = 0; i < backspaces && !t.empty(); ++i) t.resize(Utf8LastStart(t));
  // One line only: control characters (tabs, stray line breaks) are dropped.
  for (char c : typed) {
    // Without the unsigned cast, UTF-8 bytes above 0x7F could be negative and be dropped as
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    t.push_back(c);
  }
  SetText(std::move(t));
  if (submit) {
    // Runs after SetText, so listeners get the text with this batch included.
    onSubmit.Invoke(text_);
    Blur();
  }
}

void TextInput::Draw(const UiDraw& draw, const UiFrame& frame) {
  const float pad = padding * frame.scale.x;
  const Rect inner{frame.rect.x + pad, frame.rect.y, std::max(0.0f, frame.rect.w - 2.0f * pad), frame.rect.h};
  const bool showPlaceholder = text_.empty() && !focused_;
  const std::string& shown = showPlaceholder ? placeholder : text_;
  if (spec_.text != shown) spec_.text = shown;
  spec_.fontSize = fontSize;
  spec_.color = showPlaceholder ? placeholderColor : textColor;
  spec_.bold = bold;
  spec_.rich = false;
  spec_.wrap = false;
  spec_.align = align;
  spec_.verticalAlign = VerticalAlign::kMiddle;

  // Text wider than the box scrolls so its end (where the caret is) shows.
  if (!shown.empty()) cache_.Prepare(draw, spec_, {inner.w, inner.h}, frame.scale.y);
  const float overflow = cache_.contentWidth() - inner.w;
  Rect textRect = inner;
  if (!showPlaceholder && overflow > 0.0f && align == HorizontalAlign::kLeft) textRect.x -= overflow;
  {
    const UiDraw::Clip clip(draw, inner);
    if (!shown.empty()) cache_.Draw(draw, spec_, textRect, frame.scale.y);
  }
  if (!focused_) return;
  // The caret blinks twice a second, shown for the first half of each beat
  // (and right after focusing).
  const double phase = std::fmod(draw.unscaledTime() - focusTime_, 1.0);
  if (phase >= 0.5) return;
  // Prepare is skipped for empty text, so the width is taken as 0 instead of read from the cache.
  // Overlong text puts the caret at the box edge.
  float textW = text_.empty() ? 0.0f : std::min(cache_.contentWidth(), inner.w);
  float x = inner.x + textW;
  // In a box 300 wide, centred text 100 wide ends at (300 + 100) / 2 = 200.
  if (align == HorizontalAlign::kCenter) x = inner.x + (inner.w + textW) * 0.5f;
  if (align == HorizontalAlign::kRight) x = inner.x + inner.w;
  const float h = fontSize * frame.scale.y * 1.1f;
  const float w = std::max(2.0f, std::round(3.0f * frame.scale.x));
  draw.FillRect({std::round(x + 2.0f), frame.rect.y + (frame.rect.h - h) * 0.5f, w, h}, caretColor);
}

}  // namespace engine
