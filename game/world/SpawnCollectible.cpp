/*
 * Counts seconds and, when the drawn interval has passed during play, places one treat from the
 * ring chosen by the last kind draw. Interval, height and next kind are then drawn anew. Each ring
 * has its own index, but both share one pool position and one height field.
 */
#include "game/world/SpawnCollectible.h"

#include "engine/core/EngineContext.h"
#include "game/run/GameController.h"
#include "game/world/RingPool.h"

namespace game {

void SpawnCollectible::Start() {
  auto& random = Engine().random;
  spawnRate = random.Range(spawnRateMin, spawnRateMax);
  collectibleRandomizer = random.Range(0, 10);
  fishTreats = ring::Fill(GetScene(), fishTreat, fishTreatPoolSize, fishPoolPosition);
  rareFishTreats = ring::Fill(GetScene(), rareFishTreat, rareTreatPoolSize, fishPoolPosition);
}

void SpawnCollectible::Update() {
  // The clock runs in every state. It starts at 1 second, the longest default interval, so the
  // first treat comes on the first frame in play.
  timeSinceLastSpawned += GetTime().deltaTime();
  GameController* gc = GameController::instance.get();
  if (!gc || gc->gameOver || !gc->gameActive) return;
  if (timeSinceLastSpawned < spawnRate) return;
  auto& random = Engine().random;
  spawnRate = random.Range(spawnRateMin, spawnRateMax);
  // Reset to zero, not reduced by the interval, so even a long pause yields one treat and not a
  // burst.
  timeSinceLastSpawned = 0.0f;
  spawnYPosition = random.Range(collectibleMin, collectibleMax);
  if (collectibleRandomizer >= 0 && collectibleRandomizer <= 8) {
    spawnCollectible();
  } else if (collectibleRandomizer == 9) {
    spawnRareCollectible();
  }
  collectibleRandomizer = random.Range(0, 10);
}

void SpawnCollectible::spawnCollectible() {
  ring::PlaceNext(fishTreats, currentCollectible, spawnXPosition, spawnYPosition);
}

void SpawnCollectible::spawnRareCollectible() {
  ring::PlaceNext(rareFishTreats, currentRareCollectible, spawnXPosition, spawnYPosition);
}

void SpawnCollectible::ReSpawnCollectibles() {
  ring::ReturnAll(fishTreats, currentCollectible, fishPoolPosition);
  ring::ReturnAll(rareFishTreats, currentRareCollectible, fishPoolPosition);
}

}  // namespace game
