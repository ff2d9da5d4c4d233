// SpawnCollectible: the two rings of fish treats and rare fish treats, and the
// schedule that places the next treat at a random height beyond the right
// edge of the view. Nine placements in ten are fish treats. Unlike obstacle
// gaps, the interval is in seconds of frame time.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace game {

class SpawnCollectible : public engine::Component {
 public:
  engine::Template fishTreat;
  engine::Template rareFishTreat;
  std::vector<engine::SceneObject*> fishTreats;
  std::vector<engine::SceneObject*> rareFishTreats;
  int fishTreatPoolSize = 7;
  int rareTreatPoolSize = 4;
  engine::Vec2 fishPoolPosition{-15.0f, -25.0f};
  int currentCollectible = 0;
  int currentRareCollectible = 0;
  float collectibleMin = -0.86f;
  float collectibleMax = 2.15f;
  float spawnXPosition = 7.5f;
  float spawnYPosition = 0.0f;
  float timeSinceLastSpawned = 1.0f;  // seconds
  float spawnRateMin = 0.4f;
  float spawnRateMax = 1.0f;
  float spawnRate = 0.0f;
  int collectibleRandomizer = 0;  // 0..8 fish treat, 9 rare fish treat

  void Start() override;
  void Update() override;

  void spawnCollectible();
  void spawnRareCollectible();
  // After a continuation: every treat back to its ring; the schedule carries on.
  void ReSpawnCollectibles();
};

}  // namespace game
