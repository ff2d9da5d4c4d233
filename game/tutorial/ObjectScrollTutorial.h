// ObjectScrollTutorial: on every object of the tutorial's course (pots, end
// area, treats, clouds, ground tiles). While the course is paused its body
// stands still; while it runs, from phase 1 on, it moves at the tutorial's
// scrolling speed. In phase 0 a running course keeps whatever velocity it had
// (none), so nothing moves before the script has begun. Clouds share the
// course's speed: the tutorial has no cloud speed of its own.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class RigidBody2D;
}

namespace game {

class ObjectScrollTutorial : public engine::Component {
 public:
  engine::RigidBody2D* objectRB = nullptr;

  void Start() override;
  void Update() override;
};

}  // namespace game
