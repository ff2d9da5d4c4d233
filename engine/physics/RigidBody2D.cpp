/*
 * Keeps the body's settings in its own fields and mirrors them to a Box2D body once one exists, so
 * setters work before that. Awake registers the component with the scene's PhysicsWorld. Type and
 * constraint changes go through the world's ApplyBodySettings, while velocity, gravity scale and
 * damping are written straight to the body.
 */
#include "engine/physics/RigidBody2D.h"

#include <box2d/box2d.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// A zero, negative or NaN mass becomes 1, which keeps the division in AddImpulse valid.
RigidBody2D::RigidBody2D(RigidBody2DDef def)
    : type_(def.bodyType),
      mass_(def.mass > 0.0f ? def.mass : 1.0f),
      gravityScale_(def.gravityScale),
      linearDamping_(def.linearDamping),
      constraints_(def.constraints),
      pendingVelocity_(def.velocity) {}

RigidBody2D::~RigidBody2D() {
  if (world_) world_->Remove(*this);
}

void RigidBody2D::Awake() { GetScene().System<PhysicsWorld>().Add(*this); }

// Shown or enabled again: the world syncs it from the next step on.
void RigidBody2D::OnEnable() {
  if (world_) world_->MarkLive(*this);
}

void RigidBody2D::OnDestroy() {
  if (world_) world_->Remove(*this);
}

void RigidBody2D::SetBodyType(BodyType type) {
  if (type_ == type) return;
  type_ = type;
  if (world_) world_->ApplyBodySettings(*this);
}

Vec2 RigidBody2D::velocity() const {
  if (!body_) return pendingVelocity_;
  const b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

// On a dynamic body with X frozen, (3, 4) becomes (0, 4). A kinematic body keeps both components,
// as position freezes don't apply to it.
void RigidBody2D::SetVelocity(Vec2 velocity) {
  if (type_ == BodyType::Dynamic) {
    if (HasFlag(constraints_, Constraints2D::FreezePositionX)) velocity.x = 0.0f;
    if (HasFlag(constraints_, Constraints2D::FreezePositionY)) velocity.y = 0.0f;
  }
  if (type_ == BodyType::Static) velocity = {};
  pendingVelocity_ = velocity;
  if (body_) body_->SetLinearVelocity({velocity.x, velocity.y});
}

float RigidBody2D::angularVelocity() const {
  if (!body_) return pendingAngularVelocity_;
  // Box2D uses radians per second, so pi reads as 180 here.
  return body_->GetAngularVelocity() / kDegToRad;
}

void RigidBody2D::SetAngularVelocity(float degreesPerSecond) {
  if (HasFlag(constraints_, Constraints2D::FreezeRotation) || type_ == BodyType::Static) degreesPerSecond = 0.0f;
  pendingAngularVelocity_ = degreesPerSecond;
  if (body_) body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void RigidBody2D::AddForce(Vec2 force) { force_ += force; }

void RigidBody2D::AddImpulse(Vec2 impulse) {
  if (type_ != BodyType::Dynamic) return;
  // An impulse of 6 on mass 2 adds 3 units per second; SetVelocity keeps frozen axes at zero.
  SetVelocity(velocity() + impulse / mass_);
}

void RigidBody2D::SetMass(float mass) {
  // Written as a negation so that NaN is refused too.
  if (!(mass > 0.0f)) {
    LogError("RigidBody2D::SetMass: the mass must be positive; kept at " + std::to_string(mass_));
    return;
  }
  if (mass_ == mass) return;
  mass_ = mass;
  if (world_ && body_) world_->ApplyMass(*this);
}

void RigidBody2D::SetGravityScale(float scale) {
  gravityScale_ = scale;
  if (body_) body_->SetGravityScale(scale);
}

void RigidBody2D::SetLinearDamping(float damping) {
  linearDamping_ = damping < 0.0f ? 0.0f : damping;
  if (body_) body_->SetLinearDamping(linearDamping_);
}

void RigidBody2D::SetConstraints(Constraints2D constraints) {
  // Only newly set bits count: going from X to X and Y gives just Y, so the held x keeps its
  // earlier value instead of taking the current position.
  const Constraints2D added = constraints & ~constraints_;
  constraints_ = constraints;
  // A newly frozen axis holds the position the object has now.
  const Vec2 now = Object().GetTransform().position().XY();
  if (HasFlag(added, Constraints2D::FreezePositionX)) heldPos_.x = now.x;
  if (HasFlag(added, Constraints2D::FreezePositionY)) heldPos_.y = now.y;
  if (type_ == BodyType::Dynamic) {
    // Starts from the body's current velocity, since pendingVelocity_ may be out of date after
    // steps; the unfrozen axis keeps its speed.
    Vec2 v = velocity();
    if (HasFlag(constraints_, Constraints2D::FreezePositionX)) v.x = 0.0f;
    if (HasFlag(constraints_, Constraints2D::FreezePositionY)) v.y = 0.0f;
    pendingVelocity_ = v;
    if (body_) body_->SetLinearVelocity({v.x, v.y});
  }
  if (world_) world_->ApplyBodySettings(*this);
}

Vec2 RigidBody2D::position() const { return Object().GetTransform().position().XY(); }

bool RigidBody2D::isSimulated() const { return body_ && body_->IsEnabled() && IsActiveAndEnabled(); }

}  // namespace engine
