// RotateCollectable: a treat's wobble about its centre while the run is in
// play. All treats read the same frame clock, so they wobble in step; when the
// run pauses or ends each keeps its last angle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

// The triangle wave 0 → 1 → 0 of t × speed × 2 (period 1/speed seconds).
float WobblePhase(double t, float speed);

class RotateCollectable : public engine::Component {
 public:
  engine::Vec3 from{0.0f, 0.0f, -10.0f};  // degrees about x, y, z
  engine::Vec3 to{0.0f, 0.0f, 10.0f};
  float speed = 0.9f;

  void Update() override;
};

}  // namespace game
