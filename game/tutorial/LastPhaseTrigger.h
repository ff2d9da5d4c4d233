// LastPhaseTrigger: the end area of the tutorial's course. When the cat
// reaches it the course stops, the duck instruction of the phase goes (the
// first one in phase 5, the retry's otherwise), the closing text about
// treats shows, and the script moves to phase 7. Fires once.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CatMoveTutorial;

class LastPhaseTrigger : public engine::Component {
 public:
  engine::SceneObject* duckTutorialTextObj = nullptr;   // the duck instruction of phase 5
  engine::SceneObject* duckTutorialTextObj2 = nullptr;  // the duck instruction of the retry (phase 6)
  engine::SceneObject* catObj = nullptr;
  engine::SceneObject* collectiblesInfoText = nullptr;
  CatMoveTutorial* catMoveScript = nullptr;
  bool triggerUsed = false;

  void Awake() override;
  void OnTriggerEnter(engine::Collider2D& other) override;
};

}  // namespace game
