// Rich text: the markup that labels understand, parsed into styled runs.
//
//   \n (a line break; the two characters backslash and n also count), <br>
//   <b>…</b>                     bold
//   <size=N>…</size>             size in reference pixels; also N% and +N / -N
//   <color=#RRGGBB>…</color>     colour; #RRGGBBAA and #RGB also work
//   <sprite=N>                   inline sprite N of the default sprite set
//   <sprite="Set" index=N>       inline sprite N of a named set
//
// Tags nest. An unknown or malformed tag, or a closing tag with nothing open,
// stays in the text as written. The parser is pure: no fonts, no SDL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct RichTextStyle {
  float size = 36.0f;  // reference pixels
  bool bold = false;
  Color color = Color::Black();

  bool operator==(const RichTextStyle&) const = default;
};

struct RichTextRun {
  enum class Kind { kText, kSprite, kLineBreak };
  Kind kind = Kind::kText;
  std::string text;       // kText: UTF-8 text, never containing a line break
  RichTextStyle style;    // kText and kSprite (a sprite takes the size of its line's text)
  std::string spriteSet;  // kSprite: "" for the default set
  int spriteIndex = 0;    // kSprite

  bool operator==(const RichTextRun&) const = default;
};

// Splits `text` into runs. With `rich` false only line breaks are read and
// every '<' is literal. Adjacent text of one style is merged into one run.
std::vector<RichTextRun> ParseRichText(std::string_view text, const RichTextStyle& base, bool rich = true);

}  // namespace engine
