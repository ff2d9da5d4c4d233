/*
 * Lays out the label's text to learn its height, then writes that height to both the LayoutElement
 * and the RectTransform. Start and Update share Fit, which remembers the text and width it last
 * measured and returns early while both are unchanged.
 */
#include "game/ui/FitLabelHeight.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace game {

void FitLabelHeight::Fit() {
  auto* label = Get<engine::Label>();
  auto* rt = Get<engine::RectTransform>();
  if (!label || !rt) return;
  const engine::UiFrame frame = rt->ScreenFrame();
  // Undoes the frame's scale: a frame 600 wide at scale 2 gives 300. A scale of zero gives width 0
  // instead of a division by zero.
  const float width = frame.scale.x > 0.0f ? frame.rect.w / frame.scale.x : 0.0f;
  // measuredWidth_ starts at -1, which no width of zero or more equals, so the first call measures
  // even an empty text.
  if (label->text == measuredText_ && width == measuredWidth_) return;
  measuredText_ = label->text;
  measuredWidth_ = width;
  float height = minHeight;
  engine::Fonts& fonts = Engine().Shared<engine::Fonts>();
  if (!label->text.empty() && fonts.HasPaths()) {
    engine::RichTextStyle style;
    style.size = label->fontSize;
    style.bold = label->bold;
    const engine::FontTextMeasure measure(&fonts, Engine().assets);
    engine::TextLayoutOptions options;
    options.boxWidth = width;
    options.wrap = label->wordWrap;
    options.align = label->align;
    height = std::max(height, engine::LayoutText(engine::ParseRichText(label->text, style, label->richText), measure,
                                                 options).height);
  }
  auto* element = Get<engine::LayoutElement>();
  if (!element) element = &Object().Add<engine::LayoutElement>();
  element->preferredSize.y = height;
  rt->sizeDelta.y = height;
}

}  // namespace game
