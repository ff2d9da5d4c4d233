/*
 * Ties a collider to its scene's PhysicsWorld: Awake registers it, edits mostly just set
 * shapeDirty_, and destruction unregisters it. The queries read the fixtures as last built; only
 * OverlapPoint syncs the world first.
 */
#include "engine/physics/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody2D.h"

namespace engine {

Collider2D::Collider2D() = default;

Collider2D::~Collider2D() {
  if (world_) world_->Remove(*this);
}

void Collider2D::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  shapeDirty_ = true;
}

void Collider2D::SetOffset(Vec2 offset) {
  if (offset_ == offset) return;
  offset_ = offset;
  shapeDirty_ = true;
}

void Collider2D::SetFriction(float friction) {
  // Clamped before the comparison, so -1 on a collider already at 0 changes nothing.
  if (friction < 0.0f) friction = 0.0f;
  if (friction_ == friction) return;
  friction_ = friction;
  // Changed in place, not rebuilt, so touching contacts do not begin again.
  if (!body_ || body_->GetWorld()->IsLocked()) {
    // Without a body there is nothing to change in place, and a locked world is in the middle of a
    // step, so the value waits for a rebuild.
    shapeDirty_ = true;
    return;
  }
  for (b2Fixture* f : fixtures_) f->SetFriction(friction);
  // A Box2D contact stores its mixed friction when created, so existing ones must recompute it.
  // The body can carry other colliders' fixtures, hence the filter.
  for (b2ContactEdge* edge = body_->GetContactList(); edge; edge = edge->next) {
    b2Contact* contact = edge->contact;
    if (std::find(fixtures_.begin(), fixtures_.end(), contact->GetFixtureA()) != fixtures_.end() ||
        std::find(fixtures_.begin(), fixtures_.end(), contact->GetFixtureB()) != fixtures_.end()) {
      contact->ResetFriction();
    }
  }
}

RigidBody2D* Collider2D::attachedRigidbody() const {
  // Starts at the collider's own object, so a body there wins over one on a parent.
  for (const SceneObject* o = &Object(); o; o = o->Parent()) {
    if (RigidBody2D* rb = o->Get<RigidBody2D>()) return rb;
  }
  return nullptr;
}

bool Collider2D::isSimulated() const { return world_ && world_->IsSimulated(*this); }

bool Collider2D::OverlapPoint(Vec2 worldPoint) {
  if (!world_) return false;
  world_->Sync();
  // world_ is tested again because Sync ran in between.
  if (!world_ || !world_->IsSimulated(*this)) return false;
  const b2Vec2 p{worldPoint.x, worldPoint.y};
  for (const b2Fixture* f : fixtures_) {
    if (f->TestPoint(p)) return true;
  }
  return false;
}

Rect Collider2D::bounds() const {
  if (!body_ || fixtures_.empty()) {
    const Vec2 p = Object().GetTransform().position().XY();
    return {p.x, p.y, 0.0f, 0.0f};
  }
  b2AABB total;
  bool first = true;
  for (const b2Fixture* f : fixtures_) {
    b2AABB box;
    f->GetShape()->ComputeAABB(&box, body_->GetTransform(), 0);
    // A new b2AABB holds no defined values, so the first box is copied rather than combined.
    if (first) {
      total = box;
      first = false;
    } else {
      total.Combine(box);
    }
  }
  return {total.lowerBound.x, total.lowerBound.y, total.upperBound.x - total.lowerBound.x,
          total.upperBound.y - total.lowerBound.y};
}

void Collider2D::Awake() { GetScene().System<PhysicsWorld>().Add(*this); }

// Shown or enabled again: the world syncs it from the next step on.
void Collider2D::OnEnable() {
  if (world_) world_->MarkLive(*this);
}

void Collider2D::OnDestroy() {
  if (!world_) return;
  world_->ColliderDestroyed(*this);
  // Read again, since the call before may have unregistered this collider.
  if (world_) world_->Remove(*this);
}

}  // namespace engine
