// Label: text in a RectTransform, with rich text (see RichText.h), word wrap
// to the rectangle's width and inline sprites. The text is rasterized once
// and redrawn from a cached texture until something it shows changes.
// Labels never block touches.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextTexture.h"

namespace engine {

class UiDraw;

class Label : public Component {
 public:
  std::string text;
  float fontSize = 36.0f;  // reference pixels
  Color color = Color::Hex(0x323232);
  bool bold = false;
  HorizontalAlign align = HorizontalAlign::kLeft;
  VerticalAlign verticalAlign = VerticalAlign::kTop;
  bool wordWrap = true;
  bool richText = true;

  void SetText(std::string value) { text = std::move(value); }

  // Called by DrawUI.
  void Draw(const UiDraw& draw, const UiFrame& frame);
  // Times the text was rasterized (caching checks).
  std::uint64_t rebuilds() const { return cache_.rebuilds(); }
  // Size of the laid-out text at the last draw, output pixels.
  Vec2 renderedSize() const { return {cache_.contentWidth(), cache_.contentHeight()}; }

 private:
  TextTexture cache_;
  TextSpec spec_;
};

}  // namespace engine
