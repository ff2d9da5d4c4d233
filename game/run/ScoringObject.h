// ScoringObject: on every obstacle; passing it (the cat entering its scoring
// area) gives 25 points, at most once every 3 seconds. Pooled obstacles keep
// the clock between uses; it only grows while the obstacle is active.
#pragma once

#include "engine/core/Component.h"

namespace game {

class ScoringObject : public engine::Component {
 public:
  int obstacleScore = 25;
  float timeSinceScored = 3.0f;  // seconds

  void Update() override;
  void OnTriggerEnter(engine::Collider2D& other) override;
};

}  // namespace game
