// CatOutfitAnchors: keeps the cat's ear, hat and neckwear on the head and neck
// of whatever frame the animation shows. Each cat frame carries the anchor
// points "ear", "hat" and "neck" (and optionally "hatAngle") in the asset
// manifest; after the animator has chosen the frame, the three child objects
// move to them. Hidden children stay where they are.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class SpriteRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class CatOutfitAnchors : public engine::Component {
 public:
  engine::SceneObject* ear = nullptr;
  engine::SceneObject* hat = nullptr;
  engine::SceneObject* neckwear = nullptr;
  // Item pictures are drawn for the run cat's head; the shop's bigger preview
  // cat scales them (and the anchors are already in its own units).
  float itemScale = 1.0f;

  void Start() override;
  void LateUpdate() override;

  // Places the children for `frame` at once (also used by the shop preview).
  void Apply(const engine::Sprite& frame);

 private:
  engine::SpriteRenderer* body_ = nullptr;
  const engine::Sprite* applied_ = nullptr;
};

}  // namespace game
