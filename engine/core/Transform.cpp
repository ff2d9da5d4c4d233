/*
 * Converts between local and world space by walking the parent chain on each call, with no cached
 * world matrix. X and y go through 2D affine matrices, while z and the rotation angle are summed
 * separately.
 */
#include "engine/core/Transform.h"

#include <cmath>

#include "engine/core/SceneObject.h"

namespace engine {

Affine2 Affine2::Inverse() const {
  const float det = a * d - b * c;
  // A zero scale on either axis gives a zero determinant, which has no inverse.
  if (det == 0.0f) return {};
  const float inv = 1.0f / det;
  Affine2 r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
  // Undoes the translation in the inverted axes: uniform scale 2 with tx 6 gives r.a 0.5 and r.tx
  // -3.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

Affine2 Transform::LocalMatrix() const {
  const float rad = euler_.z * kDegToRad;
  const float cs = std::cos(rad);
  const float sn = std::sin(rad);
  // Scale applies before rotation: scale x 2 turned by 90 degrees sends the x axis to (0, 2).
  return {cs * scale_.x, sn * scale_.x, -sn * scale_.y, cs * scale_.y, position_.x, position_.y};
}

Affine2 Transform::LocalToWorld() const {
  const SceneObject* parent = owner_.Parent();
  if (!parent) return LocalMatrix();
  return parent->GetTransform().LocalToWorld() * LocalMatrix();
}

Vec3 Transform::position() const {
  const SceneObject* parent = owner_.Parent();
  if (!parent) return position_;
  const Vec2 p = parent->GetTransform().LocalToWorld().Apply(position_.XY());
  return {p.x, p.y, parent->GetTransform().position().z + position_.z};
}

void Transform::SetPosition(Vec3 world) {
  const SceneObject* parent = owner_.Parent();
  ++version_;
  if (!parent) {
    position_ = world;
    return;
  }
  const Vec2 local = parent->GetTransform().LocalToWorld().Inverse().Apply(world.XY());
  position_ = {local.x, local.y, world.z - parent->GetTransform().position().z};
}

float Transform::worldRotationZ() const {
  const SceneObject* parent = owner_.Parent();
  return euler_.z + (parent ? parent->GetTransform().worldRotationZ() : 0.0f);
}

}  // namespace engine
