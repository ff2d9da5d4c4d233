/*
 * Picks a height band for each hammock, then a height within it, and places the next copy there.
 */
#include "game/world/SpawnHammock.h"

#include "engine/core/EngineContext.h"
#include "game/world/RingPool.h"

namespace game {

void SpawnHammock::Start() { hammocks = ring::Fill(GetScene(), hammock, hammockPoolSize, hammockPoolPosition); }

void SpawnHammock::chooseHammockSpawnPosition() {
  auto& random = Engine().random;
  // A draw of 0.3 hangs high and 0.8 hangs low. The limits 0.4 and 1.2 are fixed, so changing the
  // range fields shifts the odds: a maximum of 0.8 would make it one in two.
  const double r = random.Range(hammockSpawnRangeMin, hammockSpawnRangeMax);
  if (r <= 0.4) {
    hammockSpawnYPosition = random.Range(hammockHighMin, hammockHighMax);
  } else if (r <= 1.2) {
    hammockSpawnYPosition = random.Range(hammockLowMin, hammockLowMax);
  }
  // Otherwise the previous height stays.
}

void SpawnHammock::spawnHammock() {
  chooseHammockSpawnPosition();
  ring::PlaceNext(hammocks, currentHammock, spawnXPosition, hammockSpawnYPosition);
}

void SpawnHammock::ReSpawnHammocks() { ring::ReturnAll(hammocks, currentHammock, hammockPoolPosition); }

}  // namespace game
