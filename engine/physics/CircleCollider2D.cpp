/*
 * Describes the disc as one circle shape, rebuilt later when a new radius marks it dirty.
 */
#include "engine/physics/CircleCollider2D.h"

#include <cmath>

namespace engine {

void CircleCollider2D::SetRadius(float radius) {
  if (radius_ == radius) return;
  radius_ = radius;
  MarkShapeDirty();
}

void CircleCollider2D::BuildLocalShapes(std::vector<LocalShape>& out) const {
  LocalShape s;
  s.circle = true;
  s.center = offset();
  // A negative radius counts as positive: -0.5 gives 0.5.
  s.radius = std::fabs(radius_);
  out.push_back(std::move(s));
}

}  // namespace engine
