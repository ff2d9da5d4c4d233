// SpawnHammock: the ring of hammocks. A hammock hangs either high (the cat
// ducks under it) or low (the cat jumps over it); one in three hangs high.
// Like every obstacle pool it places the next copy of its ring at the spawn
// point just beyond the right edge of the view; SpawnObstacle decides when.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace game {

class SpawnHammock : public engine::Component {
 public:
  int hammockPoolSize = 3;
  engine::Template hammock;
  engine::Vec2 hammockPoolPosition{-15.0f, -25.0f};
  float hammockHighMin = 0.324f;  // high hammock: the cat ducks under it
  float hammockHighMax = 0.724f;
  float hammockLowMin = -0.576f;  // low hammock: the cat jumps over it
  float hammockLowMax = -0.041f;
  std::vector<engine::SceneObject*> hammocks;
  int currentHammock = 0;
  float spawnXPosition = 7.5f;
  float hammockSpawnYPosition = 0.0f;
  float hammockSpawnRangeMin = 0.0f;
  float hammockSpawnRangeMax = 1.2f;

  void Start() override;
  void spawnHammock();
  void ReSpawnHammocks();
  // One hammock in three (with the defaults) hangs high.
  void chooseHammockSpawnPosition();
};

}  // namespace game
