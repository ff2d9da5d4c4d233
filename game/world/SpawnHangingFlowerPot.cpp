/*
 * Fills the ring once, at Start, and draws a height between flowerPotMin and flowerPotMax for each
 * placement. The last height stays readable in spawnYPosition, but the next placement overwrites
 * it.
 */
#include "game/world/SpawnHangingFlowerPot.h"

#include "engine/core/EngineContext.h"
#include "game/world/RingPool.h"

namespace game {

void SpawnHangingFlowerPot::Start() {
  flowerPots = ring::Fill(GetScene(), hangingFlowerPot, flowerPotPoolSize, flowerPotPoolPosition);
}

void SpawnHangingFlowerPot::spawnHangingFlowerPot() {
  spawnYPosition = Engine().random.Range(flowerPotMin, flowerPotMax);
  ring::PlaceNext(flowerPots, currentFlowerPot, spawnXPosition, spawnYPosition);
}

void SpawnHangingFlowerPot::ReSpawnHangingFlowerPots() {
  ring::ReturnAll(flowerPots, currentFlowerPot, flowerPotPoolPosition);
}

}  // namespace game
