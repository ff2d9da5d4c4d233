/*
 * Describes the rectangle as one four-corner polygon, rebuilt later when a new size marks it
 * dirty.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

namespace engine {

void BoxCollider2D::SetSize(Vec2 size) {
  if (size_ == size) return;
  size_ = size;
  MarkShapeDirty();
}

void BoxCollider2D::BuildLocalShapes(std::vector<LocalShape>& out) const {
  // Negative sizes count as positive, keeping the corners counter-clockwise: {2, -4} gives {1, 2}.
  const Vec2 h{std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f};
  const Vec2 o = offset();
  LocalShape s;
  s.points = {o + Vec2{-h.x, -h.y}, o + Vec2{h.x, -h.y}, o + Vec2{h.x, h.y}, o + Vec2{-h.x, h.y}};
  out.push_back(std::move(s));
}

}  // namespace engine
