/*
 * Adds up time every frame and, once the clouds have scrolled the drawn distance, places the next
 * cloud of the ring, draws a new distance and restarts the clock.
 */
#include "game/world/SpawnClouds.h"

#include "engine/core/EngineContext.h"
#include "game/run/GameController.h"

namespace game {

void SpawnClouds::Start() {
  clouds.clear();
  clouds.reserve(static_cast<std::size_t>(cloudPoolSize > 0 ? cloudPoolSize : 0));
  for (int i = 0; i < cloudPoolSize; ++i) {
    engine::SceneObject& copy = GetScene().Instantiate(cloud, engine::Vec3(cloudPoolPosition, 0.0f));
    clouds.emplace_back(copy);
    clouds.back().Deactivate();
  }
  spawnRate = Engine().random.Range(spawnRateMin, spawnRateMax);
}

void SpawnClouds::Update() {
  // Counted before the state check, so time spent paused also brings the next cloud nearer.
  timeSinceLastSpawned += GetTime().deltaTime();
  GameController* gc = GameController::instance.get();
  if (!gc || gc->gameOver || !gc->gameActive) return;
  // The scrolling speed is negative, so the minus sign yields the distance covered: at -0.5, a
  // spawnRate of 10 is reached after 20 seconds.
  if (spawnRate > -(timeSinceLastSpawned * gc->cloudScrollingSpeed)) return;
  SpawnCloud();
  spawnRate = Engine().random.Range(spawnRateMin, spawnRateMax);
  timeSinceLastSpawned = 0.0f;
}

void SpawnClouds::SpawnCloud() {
  if (clouds.empty()) return;
  auto& random = Engine().random;
  cloudSpawnYPosition = random.Range(cloudMin, cloudMax);
  if (currentCloud < 0 || currentCloud >= static_cast<int>(clouds.size())) currentCloud = 0;
  Cloud& c = clouds[static_cast<std::size_t>(currentCloud)];
  c.MoveCloud(spawnXPosition, cloudSpawnYPosition);
  // Draws 1..4, as the upper bound is exclusive; default therefore stands for 4.
  switch (random.Range(1, 5)) {
    case 1: c.ChangeCloud(cloud1); break;
    case 2: c.ChangeCloud(cloud2); break;
    case 3: c.ChangeCloud(cloud3); break;
    default: c.ChangeCloud(cloud4); break;
  }
  c.Activate();
  if (++currentCloud >= cloudPoolSize) currentCloud = 0;
}

}  // namespace game
