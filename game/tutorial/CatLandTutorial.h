// CatLandTutorial: on the tutorial's ground tiles. A landing of the cat during
// the jump lesson's phase 4 tells the cat, which fires "RunLand" and plays the
// landing sound; landings in every other phase are silent.
//
// Only a real landing counts: the cat's body coming down onto the ground
// faster than kMinLandingSpeed. A cat already standing on the ground also
// "starts touching" a tile when it runs across the seam between two tiles or
// when its frame collider is swapped for another; those contacts arrive
// without downward speed and are not landings.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CatMoveTutorial;
class GameControllerTutorial;

class CatLandTutorial : public engine::Component {
 public:
  static constexpr float kMinLandingSpeed = 0.5f;  // world units per second, downwards

  engine::SceneObject* catPlayer = nullptr;
  engine::SceneObject* gameController = nullptr;
  GameControllerTutorial* gameControllerScript = nullptr;
  CatMoveTutorial* catMoveScript = nullptr;

  void Start() override;
  void OnCollisionEnter(const engine::Collision2D& collision) override;
};

}  // namespace game
