/*
 * Copies a sprite's pivot and scaled size onto a RectTransform, either directly through Fit or
 * from LateUpdate.
 */
#include "game/outfits/OutfitPreviewPicture.h"

#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace game {

void OutfitPreviewPicture::Fit(engine::RectTransform& rect, const engine::Sprite& sprite, float canvasPixelsPerUnit,
                               float scale) {
  rect.pivot = sprite.pivot;
  // With the default scale 2 and 160 pixels per unit, a sprite one unit wide becomes 320 wide.
  rect.sizeDelta = sprite.SizeInUnits() * (scale * canvasPixelsPerUnit);
}

void OutfitPreviewPicture::LateUpdate() {
  const engine::Image* image = Get<engine::Image>();
  engine::RectTransform* rect = Get<engine::RectTransform>();
  const engine::Sprite* sprite = image ? image->GetSprite() : nullptr;
  if (!sprite || !rect || sprite == fitted_) return;
  Fit(*rect, *sprite, canvasPixelsPerUnit, scale);
  fitted_ = sprite;
}

}  // namespace game
