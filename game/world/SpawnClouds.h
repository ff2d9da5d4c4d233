// SpawnClouds: a ring of three clouds placed at random heights, with one of
// four random pictures, at random scrolled distances. Clouds are never hidden
// again: they drift out of view until the ring takes them for a new placement.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "game/world/Cloud.h"

namespace engine {
struct Sprite;
}

namespace game {

class SpawnClouds : public engine::Component {
 public:
  int cloudPoolSize = 3;
  engine::Template cloud;
  const engine::Sprite* cloud1 = nullptr;
  const engine::Sprite* cloud2 = nullptr;
  const engine::Sprite* cloud3 = nullptr;
  const engine::Sprite* cloud4 = nullptr;
  float cloudMin = 2.0f;
  float cloudMax = 2.9f;
  engine::Vec2 cloudPoolPosition{-15.0f, -25.0f};
  std::vector<Cloud> clouds;
  int currentCloud = 0;
  float spawnXPosition = 7.5f;
  float cloudSpawnYPosition = 0.0f;
  float spawnRateMin = 10.0f;  // world units of cloud scrolling
  float spawnRateMax = 20.0f;
  float spawnRate = 0.0f;
  float timeSinceLastSpawned = 5.0f;  // seconds

  void Start() override;
  void Update() override;

 private:
  void SpawnCloud();
};

}  // namespace game
