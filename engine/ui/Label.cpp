#include "engine/ui/Label.h"

#include "engine/ui/UiDraw.h"

namespace engine {

void Label::Draw(const UiDraw& draw, const UiFrame& frame) {
  // Reuses spec_ so an unchanged text is compared, not copied, each frame.
  if (spec_.text != text) spec_.text = text;
  spec_.fontSize = fontSize;
  spec_.color = color;
  spec_.bold = bold;
  spec_.rich = richText;
  spec_.wrap = wordWrap;
  spec_.align = align;
  spec_.verticalAlign = verticalAlign;
  cache_.Draw(draw, spec_, frame.rect, frame.scale.y);
}

}  // namespace engine
