#include "game/tutorial/JumpTutorialPhaseTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/tutorial/CatMoveTutorial.h"
#include "game/tutorial/GameControllerTutorial.h"

namespace game {
namespace {
void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

void JumpTutorialPhaseTrigger::Awake() {
  if (catObj) catMoveScript = catObj->Get<CatMoveTutorial>();
}

void JumpTutorialPhaseTrigger::OnTriggerEnter(engine::Collider2D& other) {
  if (triggerUsed || other.Object().tag() != "Player") return;
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  if (!gt) return;
  gt->tutorialActive = false;
  if (catMoveScript) catMoveScript->PauseAnimation();
  if (gt->tutorialPhase > 4) {
    Show(howToDuckTextObj, true);
    gt->tutorialReset = false;
  } else {
    gt->TutorialPhaseIncrease();
    Show(jumpTutorialTextObj, true);
    Show(prevText, false);
  }
  triggerUsed = true;
}

}  // namespace game
