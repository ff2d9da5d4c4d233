/*
 * Turns a fast enough downward contact with the player in phase 4 into a CatLanded call on the
 * cat, through the two scripts that Start looks up once.
 */
#include "game/tutorial/CatLandTutorial.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision2D.h"
#include "game/tutorial/CatMoveTutorial.h"
#include "game/tutorial/GameControllerTutorial.h"

namespace game {

void CatLandTutorial::Start() {
  if (gameController) gameControllerScript = gameController->Get<GameControllerTutorial>();
  if (catPlayer) catMoveScript = catPlayer->Get<CatMoveTutorial>();
}

void CatLandTutorial::OnCollisionEnter(const engine::Collision2D& collision) {
  // A lookup that found nothing leaves its pointer null, and contacts are then ignored.
  if (!catMoveScript || !gameControllerScript || !collision.object) return;
  if (collision.object->tag() != "Player" || gameControllerScript->tutorialPhase != 4) return;
  // relativeVelocity is the cat's velocity relative to the ground.
  if (collision.relativeVelocity.y > -kMinLandingSpeed) return;
  catMoveScript->CatLanded();
}

}  // namespace game
