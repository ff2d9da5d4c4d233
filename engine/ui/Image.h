// Image: a flat (optionally rounded) panel in a colour, or a sprite tinted by
// that colour, filling its RectTransform. With `raycastTarget` it blocks
// touches (a panel with a background); without, touches pass through it.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct Sprite;
class UiDraw;

class Image : public Component {
 public:
  Color color = Color::White();
  // Keeps the sprite's proportions, fitted inside the rectangle and centred.
  bool preserveAspect = false;
  // Corner radius in reference pixels, for flat panels (ignored with a sprite).
  float cornerRadius = 0.0f;
  // Blocks touches, even where the colour is transparent.
  bool raycastTarget = true;

  // The sprite is kept by name and looked up in Assets when drawn, so it
  // follows the sprite table; nullptr or "" draws the flat panel.
  void SetSprite(const Sprite* sprite);
  void SetSprite(std::string spriteName) { spriteName_ = std::move(spriteName); }
  const std::string& spriteName() const { return spriteName_; }
  // The sprite shown now, or nullptr (none set, or not in Assets).
  const Sprite* GetSprite() const;

  // Called by DrawUI. `tint` multiplies the colour (a button's pressed look).
  void Draw(const UiDraw& draw, const UiFrame& frame, Color tint) const;

 private:
  std::string spriteName_;
};

}  // namespace engine
