// Collectible: on every fish treat. Picking it up gives 15 points and one
// treat; a treat placed where an obstacle stands moves itself out of the way,
// by the obstacle's kind (told apart by the obstacle's name).
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class Collectible : public engine::Component {
 public:
  engine::SceneObject* collectibleObject = nullptr;  // the treat's object (its own when unset)
  int collectibleScore = 15;
  float spawnYPosition = 0.0f;  // the last height drawn by MoveCollectible()
  float collectibleMin = -1.138f;
  float collectibleMax = 2.05f;

  void Awake() override;
  void OnTriggerEnter(engine::Collider2D& other) override;

  // Hides the treat, sets its height (keeping its x) and shows it again.
  void MoveCollectible(float spawnYPositionNew);
  // The same at a random height in [collectibleMin, collectibleMax].
  void MoveCollectible();
};

// Obstacle kinds by name, tested in this order so a hanging pot is never taken
// for a standing one: "Flower Pot Hanging", "Bench", "Flower Pot", else hammock.
enum class ObstacleKind { kHangingFlowerPot, kBench, kFlowerPot, kHammock };
ObstacleKind ObstacleKindOf(const engine::SceneObject& obstacle);

}  // namespace game
