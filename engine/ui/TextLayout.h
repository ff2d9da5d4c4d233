// TextLayout: rich-text runs laid out into lines, with word wrap, inline
// sprites and alignment, in output pixels (y down, origin at the top-left of
// the text box). Pure: fonts are reached through a TextMeasure, so tests can
// lay out text without SDL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/RichText.h"

namespace engine {

enum class HorizontalAlign { kLeft, kCenter, kRight };
enum class VerticalAlign { kTop, kMiddle, kBottom };

// Font metrics in pixels; descent is positive (below the baseline).
struct FontMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
  float lineSkip = 0.0f;
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual float Width(std::string_view utf8, int pixelSize, bool bold) const = 0;
  virtual FontMetrics Metrics(int pixelSize, bool bold) const = 0;
  // Width over height of a sprite; 1 when it is unknown.
  virtual float SpriteAspect(const std::string& spriteName) const = 0;
};

struct TextLayoutItem {
  enum class Kind { kText, kSprite };
  Kind kind = Kind::kText;
  std::string text;    // kText
  std::string sprite;  // kSprite: sprite name ("" when the tag names no known sprite)
  int pixelSize = 0;
  bool bold = false;
  Color color;
  // Top-left corner and size, pixels, y down. A text item's box is the font's
  // full height with the baseline `ascent` below its top.
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

struct TextLayoutLine {
  float y = 0.0f;       // top
  float height = 0.0f;  // line skip
  float x = 0.0f;       // left edge after alignment
  float width = 0.0f;   // without trailing blanks
};

struct TextLayout {
  std::vector<TextLayoutItem> items;
  std::vector<TextLayoutLine> lines;
  float height = 0.0f;
  // Horizontal extent of the laid-out content (may pass the box's edges when
  // a line does not fit, or when wrapping is off).
  float minX = 0.0f;
  float maxX = 0.0f;
};

class RichTextSprites;

struct TextLayoutOptions {
  float scale = 1.0f;     // output pixels per reference pixel
  // What inline sprite tags show; without a table they keep their place
  // (one square) but show nothing.
  const RichTextSprites* sprites = nullptr;
  float boxWidth = 0.0f;  // output pixels
  bool wrap = true;       // break lines at blanks (and inside a word too long for a line)
  HorizontalAlign align = HorizontalAlign::kLeft;
};

// Font pixel size for a size in reference pixels at a scale (at least 1).
int PixelSize(float referenceSize, float scale);

TextLayout LayoutText(const std::vector<RichTextRun>& runs, const TextMeasure& measure,
                      const TextLayoutOptions& options);

// Number of code points in UTF-8 text; stray continuation bytes count as one each.
std::size_t Utf8Length(std::string_view s);
// Byte length of the first `count` code points of `s` (all of it when shorter).
std::size_t Utf8Prefix(std::string_view s, std::size_t count);
// The code point at byte `i` of `s` (i < s.size()), moving `i` past it;
// a malformed or truncated sequence gives U+FFFD and moves one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i);
// Byte offset of the start of the last code point (0 for empty text).
std::size_t Utf8LastStart(std::string_view s);

}  // namespace engine
