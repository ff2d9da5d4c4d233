/*
 * Measures the tile's width once, in Awake, and then checks each frame whether the tile has passed
 * that width to the left of the origin.
 */
#include "game/world/RepeatingBackground.h"

#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

void RepeatingBackground::Awake() {
  if (!groundObj) groundObj = &Object();
  groundSprite = groundObj->Get<engine::SpriteRenderer>();
  if (groundSprite) groundHorizontalLength = groundSprite->bounds().w;
}

void RepeatingBackground::RequiredFields(engine::FieldCheck& check) const {
  check.Require(groundSprite, "groundObj (with a SpriteRenderer)");
}

void RepeatingBackground::Update() {
  if (Object().GetTransform().position().x < -groundHorizontalLength) RepositionBackground();
}

void RepeatingBackground::RepositionBackground() {
  auto& t = Object().GetTransform();
  const engine::Vec3 p = t.position();
  // With a width of 20, a tile at -20.1 lands at 38.9; adding to p.x instead of using a fixed spot
  // keeps the overshoot.
  t.SetPosition({p.x + groundHorizontalLength * 3.0f - 1.0f, p.y, 0.0f});
}

}  // namespace game
