// CircleCollider2D: a disc centred on the object (plus offset).
#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

class CircleCollider2D final : public Collider2D {
 public:
  explicit CircleCollider2D(float radius = 0.5f) : radius_(radius) {}

  // Radius in the object's local units (scaled by the larger axis scale).
  float radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  void BuildLocalShapes(std::vector<LocalShape>& out) const override;

 private:
  float radius_;
};

}  // namespace engine
