/*
 * Edits and draws one line of text. Editing steps are played on a copy of the text and handed to
 * SetText once, which applies the limit, detects a change and notifies. Focus and Blur only ask
 * UiEventSystem to move the focus and do not set focused_ themselves. Draw fills spec_ from the
 * public fields, lets cache_ measure the result, and places text, selection and caret from that
 * width.
 */
#include "engine/ui/TextInput.h"

#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiEventSystem.h"

namespace engine {

std::string TextInput::Limited(std::string text) const {
  // Utf8Prefix turns the character limit into a byte length, so a multi-byte character is kept or
  // dropped whole: with a limit of 2, "aéb" keeps 3 bytes.
  if (characterLimit > 0) text.resize(Utf8Prefix(text, static_cast<std::size_t>(characterLimit)));
  return text;
}

void TextInput::SetText(std::string text, bool notify) {
  text = Limited(std::move(text));
  // Compared after the cut: with a limit of 3 and "abc" held, setting "abcd" changes nothing,
  // keeps the selection and notifies nobody.
  allSelected_ = allSelected_ && text == text_;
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

void TextInput::OnDisable() {
  allSelected_ = false;
  Blur();
}

void TextInput::ApplyKeyboard(std::string_view typed, int backspaces, bool submit) {
  // A negative count must become 0 before the cast, or it would ask for an enormous vector.
  std::vector<TextEdit> edits(static_cast<std::size_t>(std::max(backspaces, 0)), TextEdit{TextEdit::Kind::kBackspace, {}});
  if (!typed.empty()) edits.push_back({TextEdit::Kind::kType, std::string(typed)});
  ApplyEdits(edits);
  if (submit) Submit();
}

std::string TextInput::Accepted(std::string_view text) {
  Fonts* fonts = IsActiveAndEnabled() ? &Engine().Shared<Fonts>() : nullptr;
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    // DecodeUtf8 moves i by at least one byte, so the loop ends on malformed input too; start to i
    // are the character's original bytes.
    const char32_t c = DecodeUtf8(text, i);
    // One line only: control characters (tabs, stray line breaks) are dropped.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD) continue;
    if (fonts && !fonts->CanShow(c, bold)) continue;
    out.append(text.substr(start, i - start));
  }
  return out;
}

void TextInput::ApplyEdits(const std::vector<TextEdit>& edits) {
  // The frame's edits make one change (one onValueChanged), each step cut
  // to the limit as it comes.
  std::string t = text_;
  bool selected = allSelected_;
  for (const TextEdit& e : edits) {
    switch (e.kind) {
      case TextEdit::Kind::kType:
      case TextEdit::Kind::kPaste: {
        const std::string accepted = Accepted(e.text);
        // Input with nothing acceptable in it leaves both the text and the selection as they were.
        if (accepted.empty()) break;
        t = Limited((selected ? std::string() : t) + accepted);
        selected = false;
        break;
      }
      case TextEdit::Kind::kBackspace:
      case TextEdit::Kind::kDeleteWord:
        if (selected) {
          t.clear();
        } else if (e.kind == TextEdit::Kind::kBackspace) {
          if (!t.empty()) t.resize(Utf8LastStart(t));
        } else {
          // The spaces before the caret, then the word before them.
          while (!t.empty() && t.back() == ' ') t.pop_back();
          while (!t.empty() && t[Utf8LastStart(t)] != ' ') t.resize(Utf8LastStart(t));
        }
        selected = false;
        break;
      case TextEdit::Kind::kSelectAll:
        selected = !t.empty();
        break;
    }
  }
  SetText(std::move(t));
  // Set after SetText, which drops the selection whenever the text changes; typing and then
  // selecting all in one frame must end up selected.
  allSelected_ = selected && !text_.empty();
}

bool TextInput::Submit() {
  // Read before the listeners run, so one that adds or removes listeners does not alter the
  // answer.
  const bool heard = onSubmit.listenerCount() > 0;
  allSelected_ = false;
  onSubmit.Invoke(text_);
  Blur();
  return heard;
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
  // Typed markup shows as plain characters.
  spec_.rich = false;
  spec_.wrap = false;
  spec_.align = align;
  spec_.verticalAlign = VerticalAlign::kMiddle;

  // Text wider than the box scrolls so its end (where the caret is) shows.
  if (!shown.empty()) cache_.Prepare(draw, spec_, {inner.w, inner.h}, frame.scale.y);
  const float overflow = cache_.contentWidth() - inner.w;
  Rect textRect = inner;
  // Content 260 wide in a box of 200 moves 60 to the left. Only x changes, so cache_.Draw finds
  // the box size it was prepared for and does not build again.
  if (!showPlaceholder && overflow > 0.0f && align == HorizontalAlign::kLeft) textRect.x -= overflow;
  {
    const UiDraw::Clip clip(draw, inner);
    if (allSelected_ && focused_ && !text_.empty()) {
      // The selection: behind the whole text, a line high.
      const float h = fontSize * frame.scale.y * 1.2f;
      float x = textRect.x;
      const float w = std::min(cache_.contentWidth(), inner.w);
      if (align == HorizontalAlign::kCenter) x = inner.x + (inner.w - w) * 0.5f;
      if (align == HorizontalAlign::kRight) x = inner.x + inner.w - w;
      draw.FillRect({x, frame.rect.y + (frame.rect.h - h) * 0.5f, std::max(w, cache_.contentWidth()), h}, selectionColor);
    }
    if (!shown.empty()) cache_.Draw(draw, spec_, textRect, frame.scale.y);
  }
  if (!focused_) return;
  // The caret blinks twice a second, shown for the first half of each beat
  // (and right after focusing).
  const double phase = std::fmod(draw.unscaledTime() - focusTime_, 1.0);
  if (phase >= 0.5) return;
  // For empty text the cache was not prepared and may still hold the placeholder's width, so it is
  // not asked. The cap keeps the caret at the box's edge when the text overflows.
  float textW = text_.empty() ? 0.0f : std::min(cache_.contentWidth(), inner.w);
  float x = inner.x + textW;
  // The right end of centred text: in a box of 200, text 80 wide spans 60 to 140, and (200 + 80) /
  // 2 is 140.
  if (align == HorizontalAlign::kCenter) x = inner.x + (inner.w + textW) * 0.5f;
  if (align == HorizontalAlign::kRight) x = inner.x + inner.w;
  const float h = fontSize * frame.scale.y * 1.1f;
  const float w = std::max(2.0f, std::round(3.0f * frame.scale.x));
  draw.FillRect({std::round(x + 2.0f), frame.rect.y + (frame.rect.h - h) * 0.5f, w, h}, caretColor);
}

}  // namespace engine
