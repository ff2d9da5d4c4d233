// OutfitPreviewPicture: sizes a UI picture of the shop's preview cat to the
// sprite it shows, so an item sits on the cat as it does in play: the
// RectTransform's pivot becomes the sprite's pivot and its size the sprite's
// size in world units × `scale` × `canvasPixelsPerUnit`. The picture's
// anchor point (set by the scene from the preview cat's "hat", "neck" or
// "ear" anchor) is where that pivot lands. Refits whenever the sprite changes.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class RectTransform;
struct Sprite;
}  // namespace engine

namespace game {

class OutfitPreviewPicture : public engine::Component {
 public:
  // Canvas reference pixels per world unit of the preview cat.
  float canvasPixelsPerUnit = 160.0f;
  // Item pictures are drawn for the run cat; the preview cat is twice its size.
  float scale = 2.0f;

  // Places `rect` for `sprite` (pure layout; used for the cat itself too).
  static void Fit(engine::RectTransform& rect, const engine::Sprite& sprite, float canvasPixelsPerUnit, float scale);

  void LateUpdate() override;

 private:
  const engine::Sprite* fitted_ = nullptr;
};

}  // namespace game
