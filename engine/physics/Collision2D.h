// Collision2D: what OnCollisionEnter tells each side about the other.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Collider2D;
class RigidBody2D;
class SceneObject;

struct Collision2D {
  // The other side's collider. Never null during the callback.
  Collider2D* collider = nullptr;
  // The other side's body; nullptr when its collider sits on an implicit
  // static body (no RigidBody2D on its object or above it).
  RigidBody2D* rigidbody = nullptr;
  // The other side's scene object: the object of its RigidBody2D, or the
  // collider's own object when it has none.
  SceneObject* object = nullptr;
  // The receiving side's own collider.
  Collider2D* ownCollider = nullptr;
  // First contact point in world units, and the contact normal pointing from
  // the receiving side towards the other side.
  Vec2 point{};
  Vec2 normal{};
  // Velocity of the other side relative to the receiving side at the moment
  // the contact began, in world units per second.
  Vec2 relativeVelocity{};
};

}  // namespace engine
