/*
 * Compares two sprites' bounds each frame while the card shows, and hides it once the obstacle
 * lies fully behind.
 */
#include "game/tutorial/PassedObstacleCard.h"

#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

void PassedObstacleCard::RequiredFields(engine::FieldCheck& check) const {
  check.Require(card, "card");
  check.Require(catObj, "catObj");
}

bool PassedObstacleCard::Passed() const {
  const engine::SpriteRenderer* self = Get<engine::SpriteRenderer>();
  const engine::SpriteRenderer* cat = catObj ? catObj->Get<engine::SpriteRenderer>() : nullptr;
  if (!self || !cat) return false;
  const engine::Rect pot = self->bounds();
  const engine::Rect body = cat->bounds();
  // Touching edges do not count: a pot at x 1 with width 2 ends at 3, so a body starting at 3 is
  // not passed.
  return pot.x + pot.w < body.x;
}

void PassedObstacleCard::Update() {
  if (done || !card || !card->activeInHierarchy() || !Passed()) return;
  card->SetActive(false);
  done = true;
}

}  // namespace game
