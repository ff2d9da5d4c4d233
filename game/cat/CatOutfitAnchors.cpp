/*
 * Moves the ear, hat and neckwear objects to the anchor points of the displayed sprite. LateUpdate
 * compares the sprite pointer with the last one applied and calls Apply only on a change, so a
 * frame that stays on screen costs one comparison.
 */
#include "game/cat/CatOutfitAnchors.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace game {
namespace {
void PlaceAt(engine::SceneObject* child, const engine::Sprite& frame, const char* anchor, float angle) {
  if (!child) return;
  const engine::Vec2* p = frame.FindAnchor(anchor);
  // A frame without this anchor leaves the child at its previous position and angle.
  if (!p) return;
  child->GetTransform().SetLocalPosition({p->x, p->y, 0.0f});
  child->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, angle});
}
}  // namespace

void CatOutfitAnchors::Start() {
  body_ = Get<engine::SpriteRenderer>();
  for (engine::SceneObject* child : {ear, hat, neckwear}) {
    if (child) child->GetTransform().SetLocalScale({itemScale, itemScale});
  }
}

void CatOutfitAnchors::LateUpdate() {
  const engine::Sprite* frame = body_ ? body_->sprite : nullptr;
  if (!frame || frame == applied_) return;
  Apply(*frame);
}

void CatOutfitAnchors::Apply(const engine::Sprite& frame) {
  applied_ = &frame;
  // Only the x of "hatAngle" is used, as a rotation about z for ear and hat; the neckwear stays
  // upright.
  const engine::Vec2* tilt = frame.FindAnchor("hatAngle");
  const float angle = tilt ? tilt->x : 0.0f;
  PlaceAt(ear, frame, "ear", angle);
  PlaceAt(hat, frame, "hat", angle);
  PlaceAt(neckwear, frame, "neck", 0.0f);
}

}  // namespace game
