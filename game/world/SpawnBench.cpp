/*
 * Fills the ring once, at Start, and draws a new height for each placement. Before Start the ring
 * is empty, so spawnBench places nothing.
 */
#include "game/world/SpawnBench.h"

#include "engine/core/EngineContext.h"
#include "game/world/RingPool.h"

namespace game {

void SpawnBench::Start() { benches = ring::Fill(GetScene(), bench, benchPoolSize, benchPoolPosition); }

void SpawnBench::spawnBench() {
  benchSpawnYPosition = Engine().random.Range(benchMin, benchMax);
  ring::PlaceNext(benches, currentBench, spawnXPosition, benchSpawnYPosition);
}

void SpawnBench::ReSpawnBenches() { ring::ReturnAll(benches, currentBench, benchPoolPosition); }

}  // namespace game
