// PhysicsWorld: the scene's Box2D world (1 world unit = 1 metre), made by
// scene.System<PhysicsWorld>() on first use by a body or collider.
//
// Each fixed step (FixedStep, called by the app with 0.02 s of game time):
//   1. bring in what changed since the last step: new, enabled, disabled or
//      reshaped colliders and bodies, and transforms moved by hand (teleports);
//   2. step Box2D;
//   3. write body poses back into the objects' transforms, holding frozen axes;
//   4. dispatch the contacts that began as OnCollisionEnter to every component
//      of both sides (the collider's object and its body's object);
//   5. track every trigger's overlaps (broad phase plus exact shape test, for
//      every pair of body types except static–static and the same body) and
//      dispatch OnTriggerEnter, OnTriggerStay (every step while overlapping)
//      and OnTriggerExit to both sides.
// Callbacks reach every component of an object that is active in the
// hierarchy (enabled or not). A collider that is disabled or hidden ends its
// overlaps with an exit at the next step; a destroyed one ends them with an
// exit to the other side when its object is destroyed.
//
// Callbacks may do anything the engine allows: hide, show, move, add or
// destroy objects and components, change bodies. Structural changes are
// applied at the next step (or point query); Box2D is never touched while it
// is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Transform.h"
#include "engine/physics/SpriteShape.h"

#include <box2d/b2_collision.h>

class b2Body;
class b2Contact;
class b2World;

namespace engine {

class Collider2D;
class Component;
class RigidBody2D;
class Scene;
class SceneObject;
struct Sprite;

struct TriggerPiece;

class PhysicsWorld final : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  static constexpr Vec2 kDefaultGravity{0.0f, -9.81f};

  // One physics step of dt seconds with its callbacks. dt <= 0 does nothing.
  // Not to be called from a physics callback.
  void FixedStep(float dt) override;

  Vec2 gravity() const;
  void SetGravity(Vec2 gravity);

  // Continuous collision (Box2D's time of impact sweep of dynamic bodies
  // against the others) is off by default, as 2D bodies are in the engine the
  // game was designed on: contacts are found at the end of each step, so a
  // body that moves further in one step (0.02 s) than the thickness of what
  // it meets can pass through it. The game's speeds stay far below that (the
  // cat falls at most about 0.15 units a step onto 2.5 units of ground;
  // obstacles scroll 0.1 units a step against a cat about a unit wide). Turn
  // it on for a world with faster bodies. Not during a physics callback.
  bool continuousPhysics() const;
  void SetContinuousPhysics(bool enabled);

  // The front-most simulated collider (triggers included) containing the
  // point: the one with the smallest world z (nearest the camera), the most
  // recently made on a tie; nullptr when none. Brings pending changes in
  // first, so it sees objects moved or shown this frame.
  Collider2D* OverlapPoint(Vec2 worldPoint);
  // Every simulated collider containing the point, front-most first.
  std::vector<Collider2D*> OverlapPointAll(Vec2 worldPoint);

  // Steps taken so far (a step with dt <= 0 is not one).
  std::uint64_t stepCount() const { return stepCount_; }
  // Trigger overlaps currently tracked (pairs).
  std::size_t overlapCount() const {
    std::size_t n = 0;
    for (const OverlapRecord& r : overlaps_) n += r.removed ? 0 : 1;
    return n;
  }

  // The outline shape of a sprite, traced on first request and shared
  // afterwards by every collider of every scene of the app (the engine's
  // SpriteShapeCache: a sprite changed since is traced again). nullptr when
  // the sprite has no usable mask. Callable at any time.
  std::shared_ptr<const SpriteShape> ShapeFor(const Sprite& sprite);
  // Number of sprite outlines this world's requests traced (cache misses).
  std::size_t shapesComputed() const { return shapesComputed_; }

  // The underlying Box2D world, for queries this wrapper does not cover.
  // Its GetProfile() reads zeros: Box2D's step timers are switched off
  // (PhysicsWorld.cpp).
  b2World& box2d() { return *world_; }

  // Brings pending changes into Box2D now (done by FixedStep and the point
  // queries). Not while Box2D is stepping.
  void Sync();

 private:
  friend class Collider2D;
  friend class RigidBody2D;
  class Listener;

  struct OverlapRecord {
    std::uint64_t key = 0;  // PairKey of the two ids
    Ref<Collider2D> a;      // the lower id
    Ref<Collider2D> b;
    bool removed = false;   // ended by Remove or ColliderDestroyed while trigger callbacks ran
  };
  struct CollisionEvent {
    Ref<Collider2D> a;
    Ref<Collider2D> b;
    Vec2 point;
    Vec2 normal;  // from a towards b
    Vec2 velocityA;
    Vec2 velocityB;
  };
  enum class TriggerPhase { Enter, Stay, Exit };
  struct TriggerEvent {
    TriggerPhase phase;    // Enter or Stay
    std::uint32_t index;  // in overlaps_
  };
  struct FoundOverlap {
    std::uint64_t key;
    Collider2D* low;   // the lower id
    Collider2D* high;
  };
  // Registration, from the components' lifecycle.
  void Add(Collider2D& c);
  void Remove(Collider2D& c);
  void ColliderDestroyed(Collider2D& c);
  void Add(RigidBody2D& rb);
  void Remove(RigidBody2D& rb);
  void ApplyBodySettings(RigidBody2D& rb);
  void ApplyMass(RigidBody2D& rb);

  void MarkLive(Collider2D& c);
  void MarkLive(RigidBody2D& rb);
  void SyncBody(RigidBody2D& rb);
  void SyncCollider(Collider2D& c);
  void BuildShapes(Collider2D& c, const Affine2& shapeToBody);
  void BuildFixtures(Collider2D& c, b2Body& body, const Affine2& shapeToBody);
  void DestroyFixtures(Collider2D& c);
  void DestroyImplicitBody(Collider2D& c);
  RigidBody2D* HostOf(const Collider2D& c) const;
  // What HostOf's answers hold for: grows when a body comes or goes or an object changes parent.
  std::uint64_t HostStamp() const;
  bool IsSimulated(const Collider2D& c) const;

  void PreStep();
  void WriteBack();
  bool DispatchCollisions();  // whether any callback ran
  void TrackTriggers();
  void DispatchTrigger(TriggerPhase phase, const OverlapRecord& e);
  // Ends the overlaps `pred` picks, without exits.
  template <class Pred>
  void EndOverlapsIf(Pred&& pred);
  // Calls fn for every component of the collider's object and its body's
  // object (active ones only). stayOnly: only components that override
  // OnTriggerStay (the others would do nothing).
  template <class Fn>
  void DeliverTo(Collider2D& own, Fn&& fn, bool stayOnly = false);
  // False when no component DeliverTo(own, ..., stayOnly) could call is
  // there now (true may still find none shown).
  bool HearsStay(const Collider2D& own) const;

  void OnBeginContact(b2Contact* contact);
  void OnEndContact(b2Contact* contact);

  static std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
  }

  std::unique_ptr<Listener> listener_;
  std::unique_ptr<b2World> world_;
  std::vector<Collider2D*> colliders_;
  std::vector<RigidBody2D*> bodies_;
  // The colliders and bodies a sync may have work for (shown and enabled, or
  // still in Box2D), in registration order.
  std::vector<Collider2D*> liveColliders_;
  std::vector<RigidBody2D*> liveBodies_;
  std::uint32_t nextBodySeq_ = 0;
  std::unordered_map<const SceneObject*, RigidBody2D*> bodyHosts_;
  std::uint32_t hostsVersion_ = 1;  // grows with every change of bodyHosts_ (never 0: a collider's "not cached")
  std::uint32_t nextId_ = 1;

  std::unordered_map<std::uint64_t, int> contactCounts_;  // touching fixture pairs per collider pair
  std::vector<CollisionEvent> pendingCollisions_;
  std::vector<OverlapRecord> overlaps_;  // sorted by key: callbacks in a repeatable order
  // Scratch of TrackTriggers, kept to reuse its storage: the next pass's
  // records and the ones that ended.
  std::vector<OverlapRecord> nextOverlaps_;
  std::vector<OverlapRecord> endedOverlaps_;
  bool dispatchingTriggers_ = false;
  bool removedOverlaps_ = false;  // overlaps_ holds records marked removed
  // Scratch of TrackTriggers, kept to reuse its storage.
  std::vector<FoundOverlap> found_;
  struct TrackedCollider {
    Collider2D* collider;
    b2AABB box;  // around its pieces' broad-phase boxes
    bool isStatic;
  };
  std::vector<TrackedCollider> tracked_;
  std::vector<TriggerPiece> triggerPieces_;
  std::vector<TriggerEvent> triggerEvents_;
  std::vector<Ref<Component>> deliverScratch_;  // DeliverTo's snapshot, kept for its storage
  std::uint64_t trackPass_ = 0;  // TrackTriggers calls so far

  std::size_t shapesComputed_ = 0;
  std::uint64_t stepCount_ = 0;
  int dispatching_ = 0;
};

// The front-most simulated collider containing the point in the scene's
// physics world, or nullptr (also when the scene has no physics).
Collider2D* OverlapPoint(Scene& scene, Vec2 worldPoint);

}  // namespace engine
