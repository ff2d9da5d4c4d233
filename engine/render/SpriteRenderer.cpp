/*
 * Answers questions about a sprite renderer without drawing it: name, visibility and world box,
 * with a null sprite handled in each.
 */
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// Static storage, because spriteName() hands out a reference to it.
const std::string kNoName;
}  // namespace

const std::string& SpriteRenderer::spriteName() const { return sprite ? sprite->name : kNoName; }

bool SpriteRenderer::visible() const { return sprite && color.a > 0.0f && IsActiveAndEnabled(); }

Rect SpriteRenderer::bounds() const {
  const Affine2 m = Object().GetTransform().LocalToWorld();
  if (!sprite) return {m.tx, m.ty, 0.0f, 0.0f};
  Rect local = sprite->LocalBounds();
  // A flip mirrors the picture about the pivot (local x → -x, y → -y).
  if (flipX) local.x = -(local.x + local.w);
  // The far edge becomes the new minimum: y -0.25, h 1 gives y -0.75.
  if (flipY) local.y = -(local.y + local.h);
  const Vec2 corners[4] = {m.Apply(local.Min()), m.Apply({local.x + local.w, local.y}),
                           m.Apply({local.x, local.y + local.h}), m.Apply(local.Max())};
  // Seeded from a corner, not zero, so the box doesn't stretch to the world origin.
  Vec2 lo = corners[0];
  Vec2 hi = corners[0];
  for (const Vec2& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace engine
