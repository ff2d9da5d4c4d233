// BoxCollider2D: a rectangle centred on the object (plus offset).
#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

class BoxCollider2D final : public Collider2D {
 public:
  explicit BoxCollider2D(Vec2 size = {1.0f, 1.0f}) : size_(size) {}

  // Full width and height in the object's local units.
  Vec2 size() const { return size_; }
  void SetSize(Vec2 size);

 protected:
  void BuildLocalShapes(std::vector<LocalShape>& out) const override;

 private:
  Vec2 size_;
};

}  // namespace engine
