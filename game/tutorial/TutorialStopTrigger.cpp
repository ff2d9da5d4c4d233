/*
 * Turns the entry of a collider tagged Player into a stop of the course, then lets the subclass
 * act through Reached.
 */
#include "game/tutorial/TutorialStopTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/tutorial/CatMoveTutorial.h"
#include "game/tutorial/GameControllerTutorial.h"

namespace game {

void TutorialStopTrigger::Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

void TutorialStopTrigger::Awake() {
  if (catObj) catMoveScript = catObj->Get<CatMoveTutorial>();
}

void TutorialStopTrigger::OnTriggerEnter(engine::Collider2D& other) {
  if (triggerUsed || other.Object().tag() != "Player") return;
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  if (!gt) return;
  gt->tutorialActive = false;
  if (catMoveScript) catMoveScript->PauseAnimation();
  Reached(*gt);
  // Set last, so an entry that finds no live controller does not use the trigger up.
  triggerUsed = true;
}

}  // namespace game
