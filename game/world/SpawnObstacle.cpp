/*
 * Turns elapsed time into scrolled distance each frame and, when the drawn gap is covered, calls
 * the pool of the kind chosen beforehand. The following kind is drawn next, and then the gap,
 * because the gap depends on both neighbours. Awake finds the four pools, which Update and ReSpawn
 * use unchecked, so all four must be present.
 */
#include "game/world/SpawnObstacle.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "game/run/GameController.h"
#include "game/world/SpawnBench.h"
#include "game/world/SpawnFlowerPot.h"
#include "game/world/SpawnHammock.h"
#include "game/world/SpawnHangingFlowerPot.h"

namespace game {

void SpawnObstacle::Awake() {
  // The pools are looked up on gameControl, or on this object when that is unset.
  engine::SceneObject* holder = gameControl ? gameControl : &Object();
  spawnHammockScript = holder->Get<SpawnHammock>();
  spawnBenchScript = holder->Get<SpawnBench>();
  spawnFlowerPotScript = holder->Get<SpawnFlowerPot>();
  spawnHangingFlowerPotScript = holder->Get<SpawnHangingFlowerPot>();
}

void SpawnObstacle::RequiredFields(engine::FieldCheck& check) const {
  check.Require(spawnHammockScript, "spawnHammockScript (SpawnHammock on gameControl)");
  check.Require(spawnBenchScript, "spawnBenchScript (SpawnBench on gameControl)");
  check.Require(spawnFlowerPotScript, "spawnFlowerPotScript (SpawnFlowerPot on gameControl)");
  check.Require(spawnHangingFlowerPotScript, "spawnHangingFlowerPotScript (SpawnHangingFlowerPot on gameControl)");
}

void SpawnObstacle::Start() {
  // The first gap comes from the flower pot range, whichever kind is drawn to come first.
  spawnRate = Engine().random.Range(flowerPotSpawnRateMin, flowerPotSpawnRateMax);
  objectToSpawn = Engine().random.Range(objectMin, objectMax);
}

void SpawnObstacle::Update() {
  // The clock grows in every state, so the first obstacle after a pause comes at once.
  timeSinceLastSpawned += GetTime().deltaTime();
  GameController* gc = GameController::instance.get();
  if (!gc || gc->gameOver || !gc->gameActive) return;
  // The scrolling speed is negative, so negating the product gives the distance covered: at -5, a
  // gap of 8 is reached after 1.6 seconds.
  if (spawnRate > -(timeSinceLastSpawned * gc->scrollingSpeed)) return;

  // Kept aside because objectToSpawn is overwritten below, while DrawGap still needs the kind just
  // placed.
  const int placed = objectToSpawn;
  switch (placed) {
    case kHammock:
      spawnHammockScript->spawnHammock();
      break;
    case kBench:
      spawnBenchScript->spawnBench();
      break;
    case kFlowerPot:
      spawnFlowerPotScript->spawnFlowerPot();
      break;
    case kHangingFlowerPot:
      spawnHangingFlowerPotScript->spawnHangingFlowerPot();
      break;
    default:
      break;
  }
  if (placed >= kHammock && placed <= kHangingFlowerPot) {
    // Must come before DrawGap, which reads objectToSpawn as the next kind.
    objectToSpawn = Engine().random.Range(objectMin, objectMax);
    DrawGap(placed);
  }
  timeSinceLastSpawned = 0.0f;
}

// The kind just placed selects the range; the kind to come then shifts the result by a fixed
// amount.
void SpawnObstacle::DrawGap(int placedKind) {
  auto& random = Engine().random;
  const int next = objectToSpawn;
  switch (placedKind) {
    case kHammock:
    case kBench:
      spawnRate = placedKind == kHammock ? random.Range(hammockSpawnRateMin, hammockSpawnRateMax)
                                         : random.Range(benchSpawnRateMin, benchSpawnRateMax);
      // A flower pot may follow closer: after a bench the default gap becomes 7.12..10.27 instead
      // of 8.12..11.27.
      if (next == kFlowerPot) spawnRate -= 1.0f;
      break;
    case kFlowerPot:
      spawnRate = random.Range(flowerPotSpawnRateMin, flowerPotSpawnRateMax);
      // The reverse order needs more room: a hammock or bench comes 6.51..9.56 units after a
      // flower pot.
      if (next == kHammock || next == kBench) spawnRate += 1.0f;
      break;
    case kHangingFlowerPot:
      spawnRate = random.Range(hangingFlowerPotSpawnRateMin, hangingFlowerPotSpawnRateMax);
      if (next == kFlowerPot || next == kHangingFlowerPot) spawnRate -= 0.5f;
      break;
    default:
      break;
  }
}

// Draws kind and gap as Start does, then empties all four rings. The clock is not reset, so time
// already counted goes toward the new gap.
void SpawnObstacle::ReSpawn() {
  spawnRate = Engine().random.Range(flowerPotSpawnRateMin, flowerPotSpawnRateMax);
  objectToSpawn = Engine().random.Range(objectMin, objectMax);
  spawnBenchScript->ReSpawnBenches();
  spawnHammockScript->ReSpawnHammocks();
  spawnFlowerPotScript->ReSpawnFlowerPots();
  spawnHangingFlowerPotScript->ReSpawnHangingFlowerPots();
}

}  // namespace game
