/*
 * Draws either a named sprite or a flat panel in the product of the image's colour and the
 * caller's tint. The sprite is looked up by name on each use, so no pointer to it is stored.
 */
#include "engine/ui/Image.h"

#include "engine/core/EngineContext.h"
#include "engine/render/Assets.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UiDraw.h"

namespace engine {

void Image::SetSprite(const Sprite* sprite) { spriteName_ = sprite ? sprite->name : std::string(); }

const Sprite* Image::GetSprite() const {
  if (spriteName_.empty()) return nullptr;
  const Assets* assets = Engine().assets;
  return assets ? assets->GetSprite(spriteName_) : nullptr;
}

void Image::Draw(const UiDraw& draw, const UiFrame& frame, Color tint) const {
  const Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
  if (!spriteName_.empty()) {
    const Sprite* sprite = draw.assets() ? draw.assets()->GetSprite(spriteName_) : nullptr;
    if (sprite) draw.DrawSprite(*sprite, frame.rect, c, preserveAspect);
    // A named sprite that is not found draws nothing; it does not turn into a flat panel.
    return;
  }
  draw.FillRect(frame.rect, c, cornerRadius * frame.scale.y);
}

}  // namespace engine
