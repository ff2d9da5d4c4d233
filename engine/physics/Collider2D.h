// Collider2D: the base of the 2D collision shapes. A collider attaches to the
// nearest RigidBody2D on its object or above it (placed by its local
// transform relative to that body's object); without one it gets an implicit
// static body of its own that follows its object's transform.
//
// A collider takes part in physics while it is awake, enabled and its object
// is active in the hierarchy. Changes (enabling, hiding, shape edits, new
// colliders) take effect at the next physics step or point query, so they are
// safe at any time, including inside physics callbacks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

class b2Body;
class b2Fixture;
class b2Shape;

namespace engine {

class PhysicsWorld;
class RigidBody2D;

// Whether a fixture's polygon is a box of four corners whose edges run along
// its body's axes, with those corners on the body (body units).
struct FixtureAxisBox {
  bool is = false;
  float lowerX = 0, lowerY = 0, upperX = 0, upperY = 0;
};

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  // A trigger area reports OnTriggerEnter/Stay/Exit instead of colliding.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // Shift of the shape in the object's local units.
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);
  // Coulomb friction coefficient; Box2D mixes two as sqrt(a * b).
  float friction() const { return friction_; }
  void SetFriction(float friction);

  // The nearest RigidBody2D on this object or above it, or nullptr when the
  // collider sits on an implicit static body. Callable at any time.
  RigidBody2D* attachedRigidbody() const;

  // Whether the collider's shapes are in the physics world now.
  bool isSimulated() const;
  // Whether the world point lies inside one of the collider's shapes (false
  // when not simulated). Brings pending changes in first.
  bool OverlapPoint(Vec2 worldPoint);
  // World-space bounding box of the shapes as last built (empty rectangle at
  // the object's position when not simulated).
  Rect bounds() const;

  // Lifecycle, driven by the engine.
  void Awake() final;
  void OnEnable() final;
  void OnDestroy() final;

 protected:
  Collider2D();  // out of line: the Box2D shape type is incomplete here

  // One convex piece of the shape in the object's local units, offset included.
  struct LocalShape {
    bool circle = false;
    std::vector<Vec2> points;  // polygon corners (at most 8, convex)
    Vec2 center{};             // circle centre
    float radius = 0.0f;       // circle radius
  };
  virtual void BuildLocalShapes(std::vector<LocalShape>& out) const = 0;
  // Derived classes call this when the shape changed.
  void MarkShapeDirty() { shapeDirty_ = true; }

 private:
  friend class PhysicsWorld;

  bool isTrigger_ = false;
  Vec2 offset_{};
  float friction_ = 0.4f;

  // State kept by the PhysicsWorld.
  PhysicsWorld* world_ = nullptr;
  std::uint32_t id_ = 0;                // registration order, orders callbacks
  bool shapeDirty_ = true;
  bool releasing_ = false;              // inside OnDestroy: no longer simulated
  bool live_ = false;                   // in the world's list of colliders to sync
  bool syncWanted_ = false;             // during a sync: shown, enabled and not being destroyed
  std::vector<b2Fixture*> fixtures_;
  // For each fixture: whether it is a box along the body's axes (trigger
  // tracking's shortcut, found once when the fixture is made).
  std::vector<FixtureAxisBox> fixtureAxisBoxes_;
  b2Body* body_ = nullptr;              // the body the fixtures are on
  b2Body* implicitBody_ = nullptr;      // owned static body when no RigidBody2D is above
  Affine2 builtShapeToBody_{};
  // Box2D shapes last made from the local shapes, in body space for the
  // frame builtShapesFor_; valid until the shape changes (shapeDirty_).
  std::vector<std::unique_ptr<b2Shape>> builtShapes_;
  Affine2 builtShapesFor_{};
  bool builtShapesValid_ = false;
  int rejectedShapes_ = 0;              // pieces too small for Box2D in builtShapes_
  // Caches of the sync: the host (PhysicsWorld::HostOf) with the stamp it
  // was found for, and the transform stamp of the last sync that left the
  // fixtures as they were.
  mutable RigidBody2D* host_ = nullptr;
  mutable std::uint64_t hostStamp_ = 0;
  std::uint64_t syncStamp_ = 0;
  std::uint64_t syncHostStamp_ = 0;
  bool syncStampValid_ = false;
  std::uint64_t trackPass_ = 0;         // trigger tracking pass that last queried this trigger
  // PhysicsWorld::HearsStay's "nobody listens" verdict and what it holds
  // for: the scene's components and the host as they were.
  mutable bool staySilent_ = false;
  mutable std::uint32_t staySilentComponents_ = 0;
  mutable std::uint64_t staySilentHost_ = 0;
  Vec2 implicitPos_{};
  float implicitAngle_ = 0.0f;          // degrees
};

}  // namespace engine
