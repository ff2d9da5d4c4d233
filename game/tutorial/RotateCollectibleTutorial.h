// RotateCollectibleTutorial: the wobble of the tutorial's treats, the same
// swing as the run's (RotateCollectable) but independent of whether the
// course runs: the treats wobble while it is paused too, up to phase 9, and
// keep their last angle once the phase is higher.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class RotateCollectibleTutorial : public engine::Component {
 public:
  engine::Vec3 from{0.0f, 0.0f, -10.0f};  // degrees about x, y, z
  engine::Vec3 to{0.0f, 0.0f, 10.0f};
  float speed = 0.9f;

  void Update() override;
};

}  // namespace game
