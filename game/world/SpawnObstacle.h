// SpawnObstacle: the obstacle schedule. Decides which kind comes next and how
// far behind the previous one it comes, and has the kind's pool place it.
// Gaps are distances: an obstacle is placed once the world has scrolled
// `spawnRate` units since the last placement.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class SpawnBench;
class SpawnFlowerPot;
class SpawnHammock;
class SpawnHangingFlowerPot;

class SpawnObstacle : public engine::Component {
 public:
  // Kinds, as drawn into objectToSpawn.
  static constexpr int kHammock = 1;
  static constexpr int kBench = 2;
  static constexpr int kFlowerPot = 3;
  static constexpr int kHangingFlowerPot = 4;

  float flowerPotSpawnRateMin = 5.51f;
  float flowerPotSpawnRateMax = 8.56f;
  float hammockSpawnRateMin = 9.29f;
  float hammockSpawnRateMax = 12.34f;
  float benchSpawnRateMin = 8.12f;
  float benchSpawnRateMax = 11.27f;
  float hangingFlowerPotSpawnRateMin = 6.44f;
  float hangingFlowerPotSpawnRateMax = 9.27f;
  float timeSinceLastSpawned = 1.0f;  // seconds
  float spawnRate = 0.0f;             // world units of scrolling until the next placement
  int objectToSpawn = 0;
  int objectMin = 1;
  int objectMax = 5;  // exclusive
  engine::SceneObject* gameControl = nullptr;
  SpawnHammock* spawnHammockScript = nullptr;
  SpawnBench* spawnBenchScript = nullptr;
  SpawnFlowerPot* spawnFlowerPotScript = nullptr;
  SpawnHangingFlowerPot* spawnHangingFlowerPotScript = nullptr;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  void Start() override;
  void Update() override;

  // After a continuation: every obstacle back to its pool, the schedule restarts.
  void ReSpawn();

 private:
  void DrawGap(int placedKind);
};

}  // namespace game
