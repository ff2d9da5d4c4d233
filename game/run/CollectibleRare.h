// CollectibleRare: on every rare fish treat: 50 points and ten treats. It
// jumps to a new random height on every physics step on which it overlaps an
// obstacle, until it is clear.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CollectibleRare : public engine::Component {
 public:
  engine::SceneObject* collectibleObject = nullptr;  // the treat's object (its own when unset)
  int collectibleScore = 50;
  float spawnYPosition = 0.0f;
  float collectibleMin = -0.86f;
  float collectibleMax = 2.15f;

  void Awake() override;
  void OnTriggerEnter(engine::Collider2D& other) override;
  void OnTriggerStay(engine::Collider2D& other) override;

  // Hides the treat, moves it to a random height in [collectibleMin,
  // collectibleMax] (keeping its x) and shows it again.
  void moveCollectible();
};

}  // namespace game
