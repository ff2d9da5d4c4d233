// CatRunLine: keeps the cat on its run line. The cat never moves sideways by
// itself (the world scrolls past it), but contact corrections between its
// frame-shaped colliders and the ground leave small sideways pushes that a
// frictionless body would keep forever. Each frame the cat goes back to the
// x it started at, with no sideways speed; vertical motion is untouched.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class RigidBody2D;
}

namespace game {

class CatRunLine : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  engine::RigidBody2D* body_ = nullptr;
  float homeX_ = 0.0f;
};

}  // namespace game
