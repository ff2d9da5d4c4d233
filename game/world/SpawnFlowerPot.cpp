/*
 * Fills the ring once, at Start; each later call places the next pot at the same configured point,
 * with nothing drawn at random.
 */
#include "game/world/SpawnFlowerPot.h"

#include "engine/core/EngineContext.h"
#include "game/world/RingPool.h"

namespace game {

void SpawnFlowerPot::Start() {
  flowerPots = ring::Fill(GetScene(), flowerPot, flowerPotPoolSize, flowerPoolPosition);
}

void SpawnFlowerPot::spawnFlowerPot() {
  ring::PlaceNext(flowerPots, currentFlowerPot, spawnXPosition, spawnYPosition);
}

void SpawnFlowerPot::ReSpawnFlowerPots() { ring::ReturnAll(flowerPots, currentFlowerPot, flowerPoolPosition); }

}  // namespace game
