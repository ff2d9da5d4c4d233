#include "game/tutorial/LastPhaseTrigger.h"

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

void LastPhaseTrigger::Awake() {
  if (catObj) catMoveScript = catObj->Get<CatMoveTutorial>();
}

void LastPhaseTrigger::OnTriggerEnter(engine::Collider2D& other) {
  if (triggerUsed || other.Object().tag() != "Player") return;
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  if (!gt) return;
  gt->tutorialActive = false;
  if (catMoveScript) catMoveScript->PauseAnimation();
  Show(collectiblesInfoText, true);
  Show(gt->tutorialPhase == 5 ? duckTutorialTextObj : duckTutorialTextObj2, false);
  gt->TutorialPhaseEnd();
  triggerUsed = true;
}

}  // namespace game
