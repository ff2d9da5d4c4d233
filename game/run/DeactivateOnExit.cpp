/*
 * Picks what to hide by tag alone, so pooled objects must be tagged "Obstacle" or "Collectible".
 */
#include "game/run/DeactivateOnExit.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"

namespace game {

void DeactivateOnExit::OnTriggerExit(engine::Collider2D& other) {
  engine::SceneObject& o = other.Object();
  if (o.tag() == "Obstacle" || o.tag() == "Collectible") o.SetActive(false);
}

}  // namespace game
