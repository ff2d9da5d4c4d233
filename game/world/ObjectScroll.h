// ObjectScroll: on everything that scrolls past the cat (ground tiles,
// obstacles, treats, clouds). While the run is in play its body moves left at
// the run's speed (clouds at their own); otherwise it stands still.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class RigidBody2D;
}

namespace game {

class ObjectScroll : public engine::Component {
 public:
  engine::RigidBody2D* objectRB = nullptr;

  void Start() override;
  void Update() override;
};

}  // namespace game
