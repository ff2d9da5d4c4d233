// SpawnFlowerPot: the ring of standing flower pots, placed at a fixed height.
// Like every obstacle pool it places the next copy of its ring at the spawn
// point just beyond the right edge of the view; SpawnObstacle decides when.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace game {

class SpawnFlowerPot : public engine::Component {
 public:
  int flowerPotPoolSize = 3;
  engine::Template flowerPot;
  engine::Vec2 flowerPoolPosition{-15.0f, -25.0f};
  std::vector<engine::SceneObject*> flowerPots;
  int currentFlowerPot = 0;
  float spawnXPosition = 7.5f;
  float spawnYPosition = -0.816f;

  void Start() override;
  void spawnFlowerPot();
  void ReSpawnFlowerPots();
};

}  // namespace game
