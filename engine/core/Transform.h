// Position, rotation and scale of a scene object relative to its parent.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

// A 2D affine map: world = Apply(local).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1;  // linear part, column-major: [a c; b d]
  float tx = 0, ty = 0;

  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Affine2 Inverse() const;
};

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  // Local values, relative to the parent (world values for a root object).
  Vec3 localPosition() const { return position_; }
  void SetLocalPosition(Vec3 p) {
    position_ = p;
    ++version_;
  }
  // Euler angles in degrees about x, y and z; only z turns the picture in 2D.
  Vec3 localEulerAngles() const { return euler_; }
  void SetLocalEulerAngles(Vec3 e) {
    euler_ = e;
    ++version_;
    ++linearVersion_;
  }
  Vec2 localScale() const { return scale_; }
  void SetLocalScale(Vec2 s) {
    scale_ = s;
    ++version_;
    ++linearVersion_;
  }

  // World-space values, composed through the parents.
  Vec3 position() const;
  void SetPosition(Vec3 world);
  float worldRotationZ() const;
  Affine2 LocalToWorld() const;
  Affine2 LocalMatrix() const;

  void Translate(Vec3 delta) {
    position_ = position_ + delta;
    ++version_;
  }

  // Change counters of the local values, for caches of values derived from
  // them (compare for equality only; they may wrap). version() moves with
  // every setter call, linearVersion() with those of rotation and scale.
  std::uint32_t version() const { return version_; }
  std::uint32_t linearVersion() const { return linearVersion_; }

 private:
  SceneObject& owner_;
  Vec3 position_{};
  Vec3 euler_{};
  Vec2 scale_{1.0f, 1.0f};
  std::uint32_t version_ = 0;
  std::uint32_t linearVersion_ = 0;
};

}  // namespace engine
