#include "game/cat/CatLand.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision2D.h"
#include "game/cat/CatMove.h"

namespace game {

void CatLand::Start() {
  if (catPlayer) catMoveScript = catPlayer->Get<CatMove>();
}

void CatLand::OnCollisionEnter(const engine::Collision2D& collision) {
  if (catMoveScript && collision.object && collision.object->tag() == "Player") catMoveScript->CatLanded();
}

}  // namespace game
