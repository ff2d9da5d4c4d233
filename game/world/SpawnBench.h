// SpawnBench: the ring of benches, placed at a random height on the ground.
// Like every obstacle pool it places the next copy of its ring at the spawn
// point just beyond the right edge of the view; SpawnObstacle decides when.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace game {

class SpawnBench : public engine::Component {
 public:
  int benchPoolSize = 3;
  engine::Template bench;
  engine::Vec2 benchPoolPosition{-15.0f, -25.0f};
  float benchMin = -0.546f;
  float benchMax = -0.301f;
  std::vector<engine::SceneObject*> benches;
  int currentBench = 0;
  float spawnXPosition = 7.5f;
  float benchSpawnYPosition = 0.0f;

  void Start() override;
  void spawnBench();
  void ReSpawnBenches();
};

}  // namespace game
