/*
 * Follows the first touch through a chain of tests: it has just begun, no interface element covers
 * it, and the collider under it carries the purr tag. A touch that passes them all is handed to
 * PlayOnClick.
 */
#include "game/ui/PlayPurrOnTap.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/HitTest.h"
#include "game/ui/PlayOnClick.h"

namespace game {

void PlayPurrOnTap::Start() {
  playonClickScript = Get<PlayOnClick>();
  camera_ = engine::Camera::Main(GetScene());
}

bool PlayPurrOnTap::IsPointerOverUIObject() const {
  const engine::Input* input = Engine().input;
  if (!input || input->touchCount() == 0 || !Engine().scenes) return false;
  return engine::IsPointerOverUI(*Engine().scenes, input->GetTouch(0).position);
}

void PlayPurrOnTap::Update() {
  const engine::Input* input = Engine().input;
  if (!input || input->touchCount() == 0) return;
  const engine::Touch& touch = input->GetTouch(0);
  // Only the frame in which the touch begins counts, so holding a finger down or dragging it onto
  // the cat does not restart the purr.
  if (touch.phase != engine::TouchPhase::kBegan) return;
  if (IsPointerOverUIObject()) return;
  if (!camera_ || !playonClickScript) return;
  const engine::Vec3 world = camera_->ScreenToWorld(touch.position);
  // Colliders are looked up in world coordinates, hence the conversion above; the 2D query drops
  // z.
  engine::Collider2D* hit = engine::OverlapPoint(GetScene(), {world.x, world.y});
  if (!hit || hit->Object().tag() != kPurrAreaTag) return;
  playonClickScript->PlayPurrOnTap();
}

}  // namespace game
