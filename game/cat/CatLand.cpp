#include "game/cat/CatLand.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/RigidBody2D.h"
#include "game/cat/CatMove.h"

namespace game {

void CatLand::Start() {
  if (catPlayer) catMoveScript = catPlayer->Get<CatMove>();
}

void CatLand::OnCollisionEnter(const engine::Collision2D& collision) {
  if (!catMoveScript || !collision.object || collision.object->tag() != "Player") return;
  // A contact that begins while the cat rises away from the ground is no
  // landing: it comes from the cat's collider changing with its animation
  // frame (the jump frame's collider appears on the step that lifts off).
  if (collision.rigidbody && collision.rigidbody->velocity().y > kRisingSpeed) return;
  catMoveScript->CatLanded();
}

}  // namespace game
