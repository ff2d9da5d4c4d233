// SpawnHangingFlowerPot: the ring of hanging flower pots, hung at a random height.
// Like every obstacle pool it places the next copy of its ring at the spawn
// point just beyond the right edge of the view; SpawnObstacle decides when.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace game {

class SpawnHangingFlowerPot : public engine::Component {
 public:
  int flowerPotPoolSize = 3;
  engine::Template hangingFlowerPot;
  engine::Vec2 flowerPotPoolPosition{-15.0f, -25.0f};
  float flowerPotMin = 2.85f;
  float flowerPotMax = 3.15f;
  std::vector<engine::SceneObject*> flowerPots;
  int currentFlowerPot = 0;
  float spawnXPosition = 7.5f;
  float spawnYPosition = 0.0f;

  void Start() override;
  void spawnHangingFlowerPot();
  void ReSpawnHangingFlowerPots();
};

}  // namespace game
