// CatLand: on the ground; tells the cat it has landed when its body starts
// touching the ground.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CatMove;

class CatLand : public engine::Component {
 public:
  // World units per second upwards above which a new contact is not a landing.
  static constexpr float kRisingSpeed = 0.5f;

  engine::SceneObject* catPlayer = nullptr;
  CatMove* catMoveScript = nullptr;

  void Start() override;
  void OnCollisionEnter(const engine::Collision2D& collision) override;
};

}  // namespace game
