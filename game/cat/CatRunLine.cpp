/*
 * Start records the body and its x; Update then writes velocity or position only where x differs
 * exactly from the wanted value, keeping y and z.
 */
#include "game/cat/CatRunLine.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody2D.h"

namespace game {

void CatRunLine::Start() {
  body_ = Get<engine::RigidBody2D>();
  homeX_ = Object().GetTransform().position().x;
}

void CatRunLine::Update() {
  if (!body_) return;
  const engine::Vec2 v = body_->velocity();
  if (v.x != 0.0f) body_->SetVelocity({0.0f, v.y});
  auto& t = Object().GetTransform();
  const engine::Vec3 p = t.position();
  if (p.x != homeX_) t.SetPosition({homeX_, p.y, p.z});
}

}  // namespace game
