// PassedObstacleCard: takes a lesson card away once its obstacle is behind
// the cat. The jump card ("A flower pot!") stays up while the cat jumps the
// pot, and goes as soon as the pot has passed: the course then runs on to the
// hanging pot, and a card still asking for a jump would tell the player the
// wrong move for the next obstacle.
//
// Sits on the obstacle; once it has hidden the card it does nothing more
// (a retry further on never brings the jump card back).
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class PassedObstacleCard : public engine::Component {
 public:
  engine::SceneObject* card = nullptr;    // the card to take away
  engine::SceneObject* catObj = nullptr;  // the cat the obstacle runs past
  bool done = false;

  void RequiredFields(engine::FieldCheck& check) const override;
  void Update() override;

  // Whether the obstacle's right edge is left of the cat's left edge.
  bool Passed() const;
};

}  // namespace game
