#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/physics/SpriteShapeCache.h"

namespace engine {

namespace {

constexpr float kRadToDeg = 1.0f / kDegToRad;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
RigidBody2D* BodyOwner(b2Body* b) { return reinterpret_cast<RigidBody2D*>(b->GetUserData().pointer); }

b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic: return b2_dynamicBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}

// Position and rotation of an object in world space, without its scale: the
// frame of a Box2D body placed on it.
Affine2 RigidFrame(const SceneObject& o) {
  const Vec2 p = o.GetTransform().position().XY();
  const float rad = o.GetTransform().worldRotationZ() * kDegToRad;
  const float c = std::cos(rad);
  const float s = std::sin(rad);
  return {c, s, -s, c, p.x, p.y};
}

bool ExactlyEqual(const Affine2& x, const Affine2& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

bool NearlyEqual(const Affine2& x, const Affine2& y) {
  constexpr float kTol = 1e-4f;
  return std::fabs(x.a - y.a) <= kTol && std::fabs(x.b - y.b) <= kTol && std::fabs(x.c - y.c) <= kTol &&
         std::fabs(x.d - y.d) <= kTol && std::fabs(x.tx - y.tx) <= kTol && std::fabs(x.ty - y.ty) <= kTol;
}

// Whether the object or one above it waits for its end-of-frame destruction.
bool DestroyPending(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->Parent()) {
    if (p->destroyPending()) return true;
  }
  return false;
}

// The sum of the change counters of everything a body's pose depends on: its
// object's and every parent's local values. Counters only grow, so an
// unchanged sum over an unchanged chain means unchanged transforms.
std::uint64_t PoseStamp(const SceneObject& o) {
  std::uint64_t sum = 0;
  for (const SceneObject* p = &o; p; p = p->Parent()) sum += p->GetTransform().version();
  return sum;
}

// The same for a collider's frame on its body (host's object, or the
// collider's own object for an implicit body, which also follows its pose):
// every local value between the collider and the host, and above that only
// rotations and scales (the host's position cancels out of the frame).
std::uint64_t ShapeStamp(const SceneObject& collider, const SceneObject* host) {
  std::uint64_t sum = 0;
  const SceneObject* p = &collider;
  for (; p && p != host; p = p->Parent()) sum += p->GetTransform().version();
  for (; p; p = p->Parent()) sum += p->GetTransform().linearVersion();
  return sum;
}

// Whether the shape is a polygon of four corners whose edges run along its
// body's axes, with its corners on the body then.
FixtureAxisBox AxisBoxOf(const b2Shape& shape) {
  FixtureAxisBox box;
  if (shape.GetType() != b2Shape::e_polygon) return box;
  const auto& poly = static_cast<const b2PolygonShape&>(shape);
  if (poly.m_count != 4) return box;
  for (int32 i = 0; i < 4; ++i) {
    const b2Vec2 n = poly.m_normals[i];
    if (!((n.x == 0.0f && (n.y == 1.0f || n.y == -1.0f)) || (n.y == 0.0f && (n.x == 1.0f || n.x == -1.0f)))) {
      return box;
    }
  }
  b2Vec2 lower = poly.m_vertices[0], upper = poly.m_vertices[0];
  for (int32 i = 1; i < 4; ++i) {
    lower = b2Min(lower, poly.m_vertices[i]);
    upper = b2Max(upper, poly.m_vertices[i]);
  }
  box = {true, lower.x, lower.y, upper.x, upper.y};
  return box;
}

// Box2D's b2PolygonShape::Set silently replaces a degenerate polygon with a
// 2×2 box in release builds, so screen the points first: weld as Box2D does,
// take the convex hull and refuse slivers thinner than the linear slop.
bool MakePolygon(const std::vector<Vec2>& points, b2PolygonShape& out) {
  if (points.size() < 3 || points.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
  std::vector<Vec2> unique;
  constexpr float kWeld = 0.5f * b2_linearSlop;
  for (const Vec2& p : points) {
    bool isNew = true;
    for (const Vec2& q : unique) {
      if (Dot(p - q, p - q) < kWeld * kWeld) {
        isNew = false;
        break;
      }
    }
    if (isNew) unique.push_back(p);
  }
  if (unique.size() < 3) return false;
  // Andrew's monotone chain, counter-clockwise, dropping straight corners.
  std::sort(unique.begin(), unique.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Vec2> hull(unique.size() * 2);
  std::size_t k = 0;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 1] - hull[k - 2], unique[i] - hull[k - 2]) <= 0.0f) --k;
    hull[k++] = unique[i];
  }
  for (std::size_t i = unique.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 1] - hull[k - 2], unique[i] - hull[k - 2]) <= 0.0f) --k;
    hull[k++] = unique[i];
  }
  hull.resize(k > 0 ? k - 1 : 0);
  if (hull.size() < 3) return false;
  float area2 = 0.0f;
  float longest = 0.0f;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Vec2 a = hull[i];
    const Vec2 b = hull[(i + 1) % hull.size()];
    area2 += Cross(a, b);
    longest = std::max(longest, (b - a).Length());
  }
  const float area = 0.5f * area2;
  if (area <= b2_linearSlop * b2_linearSlop || longest <= 0.0f) return false;
  if (2.0f * area / longest < 0.5f * b2_linearSlop) return false;
  b2Vec2 verts[b2_maxPolygonVertices];
  for (std::size_t i = 0; i < hull.size(); ++i) verts[i] = ToB2(hull[i]);
  out.Set(verts, static_cast<int32>(hull.size()));
  return true;
}

}  // namespace

// Box2D's callbacks. Trigger fixtures make no Box2D contacts at all: their
// overlaps are tracked by the world itself, for every pair of body types.
class PhysicsWorld::Listener final : public b2ContactListener, public b2ContactFilter {
 public:
  explicit Listener(PhysicsWorld& world) : world_(world) {}
  void BeginContact(b2Contact* contact) override { world_.OnBeginContact(contact); }
  void EndContact(b2Contact* contact) override { world_.OnEndContact(contact); }
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    if (a->IsSensor() || b->IsSensor()) return false;
    return b2ContactFilter::ShouldCollide(a, b);
  }

 private:
  PhysicsWorld& world_;
};

PhysicsWorld::PhysicsWorld(Scene& scene)
    : SceneSystem(scene),
      listener_(std::make_unique<Listener>(*this)),
      world_(std::make_unique<b2World>(ToB2(kDefaultGravity))) {
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(listener_.get());
  // A sleeping body would miss teleports and setting changes; the worlds here
  // are small enough to keep every body awake.
  world_->SetAllowSleeping(false);
  world_->SetContinuousPhysics(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Components still registered (an object kept across a scene load) lose
  // their Box2D state with this world; they must not touch it afterwards.
  for (Collider2D* c : colliders_) {
    c->world_ = nullptr;
    c->fixtures_.clear();
    c->fixtureAxisBoxes_.clear();
    c->body_ = nullptr;
    c->implicitBody_ = nullptr;
  }
  for (RigidBody2D* rb : bodies_) {
    rb->world_ = nullptr;
    rb->body_ = nullptr;
  }
  world_->SetContactListener(nullptr);
  world_.reset();
}

bool PhysicsWorld::continuousPhysics() const { return world_->GetContinuousPhysics(); }
void PhysicsWorld::SetContinuousPhysics(bool enabled) { world_->SetContinuousPhysics(enabled); }

Vec2 PhysicsWorld::gravity() const { return FromB2(world_->GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 gravity) { world_->SetGravity(ToB2(gravity)); }

// ---- registration -------------------------------------------------------------------

void PhysicsWorld::Add(Collider2D& c) {
  assert(c.world_ == nullptr || c.world_ == this);
  c.world_ = this;
  c.id_ = nextId_++;
  c.shapeDirty_ = true;
  colliders_.push_back(&c);
  MarkLive(c);
}

void PhysicsWorld::Remove(Collider2D& c) {
  const std::uint64_t id = c.id_;
  EndOverlapsIf([id](const OverlapRecord& r) { return (r.key >> 32) == id || (r.key & 0xffffffffu) == id; });
  DestroyFixtures(c);
  DestroyImplicitBody(c);
  for (auto it = contactCounts_.begin(); it != contactCounts_.end();) {
    if ((it->first >> 32) == id || (it->first & 0xffffffffu) == id) {
      it = contactCounts_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase(colliders_, &c);
  if (c.live_) std::erase(liveColliders_, &c);
  c.live_ = false;
  c.world_ = nullptr;
}

template <class Pred>
void PhysicsWorld::EndOverlapsIf(Pred&& pred) {
  if (!dispatchingTriggers_) {
    std::erase_if(overlaps_, [&](const OverlapRecord& r) { return !r.removed && pred(r); });
    return;
  }
  // The trigger callbacks are running over this list by index: mark, and
  // TrackTriggers drops the marked records once they are done.
  for (OverlapRecord& r : overlaps_) {
    if (!r.removed && pred(r)) {
      r.removed = true;
      removedOverlaps_ = true;
    }
  }
}

void PhysicsWorld::ColliderDestroyed(Collider2D& c) {
  c.releasing_ = true;
  std::vector<Ref<Collider2D>> partners;
  EndOverlapsIf([&](const OverlapRecord& r) {
    if (!(r.a == &c || r.b == &c)) return false;
    partners.push_back(r.a == &c ? r.b : r.a);
    return true;
  });
  // Only a real destruction ends overlaps with an exit; a scene being torn
  // down calls nobody back.
  if (partners.empty() || !DestroyPending(c.Object())) return;
  if (dispatching_ > 0) {
    LogWarning("PhysicsWorld: a collider was destroyed during a physics callback; its trigger exits are dropped");
    return;
  }
  ++dispatching_;
  for (const Ref<Collider2D>& ref : partners) {
    Collider2D* other = ref.get();
    if (!other || DestroyPending(other->Object())) continue;
    DeliverTo(*other, [&c](Component& comp) { comp.OnTriggerExit(c); });
  }
  --dispatching_;
}

void PhysicsWorld::Add(RigidBody2D& rb) {
  assert(rb.world_ == nullptr || rb.world_ == this);
  rb.world_ = this;
  bodies_.push_back(&rb);
  rb.seq_ = nextBodySeq_++;
  MarkLive(rb);
  ++hostsVersion_;
  if (!bodyHosts_.try_emplace(&rb.Object(), &rb).second) {
    LogWarning("RigidBody2D: object '" + rb.Object().name() + "' already has a body; the second one carries no colliders");
  }
  if (!world_->IsLocked()) SyncBody(rb);
}

void PhysicsWorld::Remove(RigidBody2D& rb) {
  if (rb.body_) {
    for (Collider2D* c : colliders_) {
      if (c->body_ == rb.body_) DestroyFixtures(*c);  // they find another body at the next sync
    }
    assert(!world_->IsLocked());
    world_->DestroyBody(rb.body_);
    rb.body_ = nullptr;
  }
  ++hostsVersion_;
  auto host = bodyHosts_.find(&rb.Object());
  if (host != bodyHosts_.end() && host->second == &rb) {
    bodyHosts_.erase(host);
    for (RigidBody2D* other : bodies_) {
      if (other != &rb && &other->Object() == &rb.Object()) {
        bodyHosts_.emplace(&other->Object(), other);
        break;
      }
    }
  }
  std::erase(bodies_, &rb);
  if (rb.live_) std::erase(liveBodies_, &rb);
  rb.live_ = false;
  rb.world_ = nullptr;
}

// ---- bodies ---------------------------------------------------------------------------

void PhysicsWorld::ApplyBodySettings(RigidBody2D& rb) {
  b2Body* body = rb.body_;
  if (!body) return;
  if (world_->IsLocked()) {
    rb.settingsDirty_ = true;  // queued: the settings go in at the next sync
    return;
  }
  if (body->GetType() != ToB2(rb.type_)) body->SetType(ToB2(rb.type_));
  const bool fixedRotation = HasFlag(rb.constraints_, Constraints2D::FreezeRotation);
  if (body->IsFixedRotation() != fixedRotation) body->SetFixedRotation(fixedRotation);
  body->SetGravityScale(rb.gravityScale_);
  body->SetLinearDamping(rb.linearDamping_);
  ApplyMass(rb);  // SetType and SetFixedRotation reset the mass data
}

void PhysicsWorld::ApplyMass(RigidBody2D& rb) {
  rb.settingsDirty_ = false;
  b2Body* body = rb.body_;
  if (!body || body->GetType() != b2_dynamicBody) return;
  // Keep Box2D's centre of mass and the shape of its inertia, scaled to the
  // chosen mass (its own mass comes from collider area and density).
  body->ResetMassData();
  b2MassData md;
  body->GetMassData(&md);
  bool hasDensity = false;
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) hasDensity = hasDensity || f->GetDensity() > 0.0f;
  if (!hasDensity || md.mass <= 0.0f) {
    md.center = b2Vec2_zero;
    md.I = 0.0f;
  } else {
    md.I *= rb.mass_ / md.mass;
  }
  md.mass = rb.mass_;
  body->SetMassData(&md);
}

void PhysicsWorld::SyncBody(RigidBody2D& rb) {
  const bool want = rb.IsActiveAndEnabled();
  // Hidden and already out of the simulation: nothing to bring in. A move
  // made meanwhile is taken as the teleport when the body is shown again.
  if (rb.body_ && !want && !rb.body_->IsEnabled()) return;
  const std::uint64_t stamp = PoseStamp(rb.Object());
  const std::uint32_t hierarchy = scene().hierarchyVersion();
  if (rb.body_ && rb.poseStampValid_ && rb.poseStamp_ == stamp && rb.poseHierarchy_ == hierarchy) {
    // Not moved by hand since the last exchange.
    if (rb.body_->IsEnabled() != want) rb.body_->SetEnabled(want);
    return;
  }
  rb.poseStamp_ = stamp;
  rb.poseHierarchy_ = hierarchy;
  rb.poseStampValid_ = true;
  const Transform& t = rb.Object().GetTransform();
  const Vec2 pos = t.position().XY();
  const float angle = t.worldRotationZ();
  if (!rb.body_) {
    b2BodyDef def;
    def.type = ToB2(rb.type_);
    def.position = ToB2(pos);
    def.angle = angle * kDegToRad;
    Vec2 v = rb.pendingVelocity_;
    if (rb.type_ == BodyType::Dynamic) {
      if (HasFlag(rb.constraints_, Constraints2D::FreezePositionX)) v.x = 0.0f;
      if (HasFlag(rb.constraints_, Constraints2D::FreezePositionY)) v.y = 0.0f;
    }
    def.linearVelocity = ToB2(v);
    def.angularVelocity = rb.pendingAngularVelocity_ * kDegToRad;
    def.gravityScale = rb.gravityScale_;
    def.linearDamping = rb.linearDamping_;
    def.fixedRotation = HasFlag(rb.constraints_, Constraints2D::FreezeRotation);
    def.allowSleep = false;
    def.enabled = want;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&rb);
    rb.body_ = world_->CreateBody(&def);
    rb.lastPos_ = pos;
    rb.lastAngle_ = angle;
    rb.heldPos_ = pos;
    rb.settingsDirty_ = true;
    return;
  }
  // A transform moved by hand since the last exchange is a teleport; the
  // velocity is kept. Frozen axes hold the new values from now on.
  if (pos != rb.lastPos_ || angle != rb.lastAngle_) {
    rb.body_->SetTransform(ToB2(pos), angle * kDegToRad);
    rb.lastPos_ = pos;
    rb.lastAngle_ = angle;
    rb.heldPos_ = pos;
  }
  if (rb.body_->IsEnabled() != want) rb.body_->SetEnabled(want);
}

// ---- colliders ------------------------------------------------------------------------

std::uint64_t PhysicsWorld::HostStamp() const {
  return (std::uint64_t{scene().hierarchyVersion()} << 32) | hostsVersion_;
}

RigidBody2D* PhysicsWorld::HostOf(const Collider2D& c) const {
  // Cached until a body comes or goes or an object changes parent.
  const std::uint64_t stamp = HostStamp();
  if (c.hostStamp_ == stamp) return c.host_;
  c.host_ = nullptr;
  for (const SceneObject* o = &c.Object(); o; o = o->Parent()) {
    auto it = bodyHosts_.find(o);
    if (it != bodyHosts_.end()) {
      c.host_ = it->second;
      break;
    }
  }
  c.hostStamp_ = stamp;
  return c.host_;
}

bool PhysicsWorld::IsSimulated(const Collider2D& c) const {
  return c.world_ == this && !c.releasing_ && c.body_ && !c.fixtures_.empty() && c.body_->IsEnabled() &&
         c.IsActiveAndEnabled();
}

void PhysicsWorld::DestroyFixtures(Collider2D& c) {
  if (!c.body_) return;
  assert(!world_->IsLocked() && "fixtures cannot change while Box2D steps");
  // Box2D recomputes the body's mass after each fixture it destroys; with the
  // density zeroed first, those passes skip this collider's pieces. The real
  // mass is set once by ApplyMass at the next sync (the owner is marked dirty).
  for (b2Fixture* f : c.fixtures_) f->SetDensity(0.0f);
  b2Body* body = c.body_;
  // For each fixture it destroys, Box2D searches the body's whole contact
  // list. When this collider's pieces are all the body has (a frame collider
  // of the cat, an obstacle being hidden), taking the body out of the
  // simulation first ends every contact (and broad-phase proxy) in one pass;
  // it goes back in at once, with no fixture left to add.
  bool wholeBody = body->IsEnabled();
  for (const b2Fixture* f = body->GetFixtureList(); f && wholeBody; f = f->GetNext()) {
    wholeBody = ColliderOf(const_cast<b2Fixture*>(f)) == &c;
  }
  if (wholeBody) body->SetEnabled(false);
  // Newest first: Box2D keeps a body's fixtures newest first, so each one is
  // unlinked from the head of the list.
  for (auto it = c.fixtures_.rbegin(); it != c.fixtures_.rend(); ++it) body->DestroyFixture(*it);
  if (wholeBody) body->SetEnabled(true);
  if (RigidBody2D* owner = BodyOwner(c.body_); owner && !c.fixtures_.empty()) owner->settingsDirty_ = true;
  c.fixtures_.clear();
  c.fixtureAxisBoxes_.clear();
  c.body_ = nullptr;
}

void PhysicsWorld::DestroyImplicitBody(Collider2D& c) {
  if (!c.implicitBody_) return;
  if (c.body_ == c.implicitBody_) DestroyFixtures(c);
  world_->DestroyBody(c.implicitBody_);
  c.implicitBody_ = nullptr;
}

void PhysicsWorld::BuildShapes(Collider2D& c, const Affine2& shapeToBody) {
  c.builtShapes_.clear();
  c.rejectedShapes_ = 0;
  std::vector<Collider2D::LocalShape> shapes;
  c.BuildLocalShapes(shapes);
  const float sx = std::sqrt(shapeToBody.a * shapeToBody.a + shapeToBody.b * shapeToBody.b);
  const float sy = std::sqrt(shapeToBody.c * shapeToBody.c + shapeToBody.d * shapeToBody.d);
  std::vector<Vec2> pts;
  for (const auto& s : shapes) {
    if (s.circle) {
      auto circle = std::make_unique<b2CircleShape>();
      circle->m_p = ToB2(shapeToBody.Apply(s.center));
      circle->m_radius = s.radius * std::max(sx, sy);
      if (!(circle->m_radius > b2_linearSlop)) {
        ++c.rejectedShapes_;
        continue;
      }
      c.builtShapes_.push_back(std::move(circle));
    } else {
      pts.clear();
      for (const Vec2& p : s.points) pts.push_back(shapeToBody.Apply(p));
      auto polygon = std::make_unique<b2PolygonShape>();
      if (!MakePolygon(pts, *polygon)) {
        ++c.rejectedShapes_;
        continue;
      }
      c.builtShapes_.push_back(std::move(polygon));
    }
  }
  c.builtShapesFor_ = shapeToBody;
  c.builtShapesValid_ = true;
}

void PhysicsWorld::BuildFixtures(Collider2D& c, b2Body& body, const Affine2& shapeToBody) {
  // The Box2D shapes depend only on the collider's shape and its frame on the
  // body, so a collider shown again (an animation frame's collider coming back
  // into force) reuses the ones it built last time.
  if (c.shapeDirty_ || !c.builtShapesValid_ || !ExactlyEqual(shapeToBody, c.builtShapesFor_)) BuildShapes(c, shapeToBody);
  b2FixtureDef fd;
  // Made without density: Box2D recomputes the body's whole mass after every
  // fixture that has some, which is quadratic in the number of pieces. The
  // density is set afterwards and the mass computed once, by ApplyMass at the
  // end of the sync (the owner is marked dirty below).
  fd.density = 0.0f;
  fd.friction = c.friction_;
  fd.restitution = 0.0f;
  fd.isSensor = c.isTrigger_;
  fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
  c.fixtures_.reserve(c.builtShapes_.size());
  c.fixtureAxisBoxes_.reserve(c.builtShapes_.size());
  for (const auto& shape : c.builtShapes_) {
    fd.shape = shape.get();
    if (b2Fixture* f = body.CreateFixture(&fd)) {
      f->SetDensity(1.0f);  // only shapes the inertia: RigidBody2D sets the mass
      c.fixtures_.push_back(f);
      c.fixtureAxisBoxes_.push_back(AxisBoxOf(*shape));
    }
  }
  c.body_ = &body;
  if (RigidBody2D* owner = BodyOwner(&body)) owner->settingsDirty_ = true;
  if (c.rejectedShapes_ > 0 && c.fixtures_.empty()) {
    LogWarning("Collider2D on '" + c.Object().name() + "': every shape piece is too small for Box2D; the collider is empty");
  }
}

void PhysicsWorld::SyncCollider(Collider2D& c) {
  if (!c.syncWanted_) {
    DestroyFixtures(c);
    return;
  }
  RigidBody2D* host = HostOf(c);
  const bool onHost = host && host->body_;
  const std::uint64_t stamp = ShapeStamp(c.Object(), onHost ? &host->Object() : nullptr);
  // Same body, same shape, and no transform the fixtures depend on changed
  // since the last sync: nothing to do.
  if (c.body_ && !c.shapeDirty_ && c.syncStampValid_ && c.syncStamp_ == stamp && c.syncHostStamp_ == c.hostStamp_ &&
      c.body_ == (onHost ? host->body_ : c.implicitBody_)) {
    return;
  }
  c.syncStamp_ = stamp;
  c.syncHostStamp_ = c.hostStamp_;
  c.syncStampValid_ = true;
  b2Body* target = nullptr;
  const SceneObject* frameObject = nullptr;
  if (onHost) {
    target = host->body_;
    frameObject = &host->Object();
    if (c.implicitBody_) DestroyImplicitBody(c);
  } else {
    const Transform& t = c.Object().GetTransform();
    const Vec2 pos = t.position().XY();
    const float angle = t.worldRotationZ();
    if (!c.implicitBody_) {
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position = ToB2(pos);
      def.angle = angle * kDegToRad;
      c.implicitBody_ = world_->CreateBody(&def);
      c.implicitPos_ = pos;
      c.implicitAngle_ = angle;
    } else if (pos != c.implicitPos_ || angle != c.implicitAngle_) {
      c.implicitBody_->SetTransform(ToB2(pos), angle * kDegToRad);
      c.implicitPos_ = pos;
      c.implicitAngle_ = angle;
    }
    target = c.implicitBody_;
    frameObject = &c.Object();
  }
  const Affine2 shapeToBody = RigidFrame(*frameObject).Inverse() * c.Object().GetTransform().LocalToWorld();
  if (c.body_ == target && !c.shapeDirty_ && NearlyEqual(shapeToBody, c.builtShapeToBody_)) return;
  DestroyFixtures(c);
  BuildFixtures(c, *target, shapeToBody);
  c.shapeDirty_ = false;
  c.builtShapeToBody_ = shapeToBody;
}

void PhysicsWorld::MarkLive(Collider2D& c) {
  if (c.live_ || c.world_ != this) return;
  c.live_ = true;
  // In registration order, as the syncs have always gone (it orders the
  // fixtures Box2D makes, and with them its contacts).
  auto at = std::upper_bound(liveColliders_.begin(), liveColliders_.end(), &c,
                             [](const Collider2D* x, const Collider2D* y) { return x->id_ < y->id_; });
  liveColliders_.insert(at, &c);
}

void PhysicsWorld::MarkLive(RigidBody2D& rb) {
  if (rb.live_ || rb.world_ != this) return;
  rb.live_ = true;
  auto at = std::upper_bound(liveBodies_.begin(), liveBodies_.end(), &rb,
                             [](const RigidBody2D* x, const RigidBody2D* y) { return x->seq_ < y->seq_; });
  liveBodies_.insert(at, &rb);
}

void PhysicsWorld::Sync() {
  if (world_->IsLocked()) {
    assert(false && "PhysicsWorld::Sync while Box2D steps");
    return;
  }
  // Only what is shown and enabled, or still has something in Box2D to take
  // out, can need work; the rest (pooled copies waiting hidden) joins again
  // through OnEnable.
  // Bodies first, so colliders find their host's Box2D body.
  for (std::size_t i = 0; i < liveBodies_.size(); ++i) SyncBody(*liveBodies_[i]);
  std::erase_if(liveBodies_, [](RigidBody2D* rb) {
    const bool done = rb->body_ && !rb->body_->IsEnabled() && !rb->IsActiveAndEnabled();
    if (done) rb->live_ = false;
    return done;
  });
  // Colliders leaving the simulation go first, before any collider is built
  // or rebuilt: when every piece a body has belongs to the one leaving (a
  // frame collider of the cat handing over to the next frame's), they all go
  // in one pass with the body out of the simulation, and Box2D's per-piece
  // contact search and mass recomputation never see the newcomer's pieces.
  // Nothing in a sync shows, hides or destroys anything: each collider's
  // state is read once.
  for (Collider2D* c : liveColliders_) {
    c->syncWanted_ = !c->releasing_ && c->IsActiveAndEnabled();
    if (c->body_ && !c->syncWanted_) DestroyFixtures(*c);
  }
  const std::size_t read = liveColliders_.size();
  for (std::size_t i = 0; i < liveColliders_.size(); ++i) {
    Collider2D* c = liveColliders_[i];
    if (i >= read) c->syncWanted_ = !c->releasing_ && c->IsActiveAndEnabled();  // joined during the sync
    SyncCollider(*c);
  }
  std::erase_if(liveColliders_, [](Collider2D* c) {
    const bool done = !c->body_ && !c->syncWanted_;
    if (done) c->live_ = false;
    return done;
  });
  for (RigidBody2D* rb : bodies_) {
    if (rb->settingsDirty_) ApplyBodySettings(*rb);  // includes the mass
  }
}

// ---- stepping -------------------------------------------------------------------------

void PhysicsWorld::FixedStep(float dt) {
  if (!(dt > 0.0f)) return;
  if (dispatching_ > 0 || world_->IsLocked()) {
    LogError("PhysicsWorld::FixedStep called from inside a physics step; call ignored");
    return;
  }
  ++stepCount_;
  Sync();
  PreStep();
  world_->Step(dt, kVelocityIterations, kPositionIterations);
  WriteBack();
  // What the collision callbacks changed (hidden, moved, new colliders). The
  // write-back alone leaves nothing to bring in.
  if (DispatchCollisions()) Sync();
  TrackTriggers();
}

void PhysicsWorld::PreStep() {
  for (RigidBody2D* rb : bodies_) {
    b2Body* body = rb->body_;
    const Vec2 force = rb->force_;
    rb->force_ = {};
    if (!body || !body->IsEnabled() || body->GetType() != b2_dynamicBody) continue;
    if (force.x != 0.0f || force.y != 0.0f) body->ApplyForceToCenter(ToB2(force), true);
    const bool fx = HasFlag(rb->constraints_, Constraints2D::FreezePositionX);
    const bool fy = HasFlag(rb->constraints_, Constraints2D::FreezePositionY);
    if (!fx && !fy) continue;
    b2Vec2 v = body->GetLinearVelocity();
    if (fx) v.x = 0.0f;
    if (fy) v.y = 0.0f;
    body->SetLinearVelocity(v);
  }
}

void PhysicsWorld::WriteBack() {
  for (RigidBody2D* rb : liveBodies_) {  // every body enabled in Box2D is live
    b2Body* body = rb->body_;
    if (!body || !body->IsEnabled() || body->GetType() == b2_staticBody) continue;
    b2Vec2 p = body->GetPosition();
    const float angle = body->GetAngle();
    if (body->GetType() == b2_dynamicBody) {
      // The solver treats the body as free on every axis; a frozen axis is
      // put back exactly, its velocity zeroed, so no push or friction drifts it.
      const bool fx = HasFlag(rb->constraints_, Constraints2D::FreezePositionX);
      const bool fy = HasFlag(rb->constraints_, Constraints2D::FreezePositionY);
      if (fx || fy) {
        b2Vec2 v = body->GetLinearVelocity();
        if (fx) {
          p.x = rb->heldPos_.x;
          v.x = 0.0f;
        }
        if (fy) {
          p.y = rb->heldPos_.y;
          v.y = 0.0f;
        }
        if (p.x != body->GetPosition().x || p.y != body->GetPosition().y) body->SetTransform(p, angle);
        body->SetLinearVelocity(v);
      }
    }
    Transform& t = rb->Object().GetTransform();
    const bool root = rb->Object().Parent() == nullptr;
    const Vec3 current = t.position();
    if (current.x != p.x || current.y != p.y) t.SetPosition({p.x, p.y, current.z});
    const float degrees = angle * kRadToDeg;
    if (!body->IsFixedRotation() && degrees != rb->lastAngle_) {
      const SceneObject* parent = rb->Object().Parent();
      const float parentRotation = parent ? parent->GetTransform().worldRotationZ() : 0.0f;
      Vec3 euler = t.localEulerAngles();
      euler.z = degrees - parentRotation;
      t.SetLocalEulerAngles(euler);
    }
    // A root object holds its world position as given: read it back only
    // through a parent's transform, which may round.
    rb->lastPos_ = root ? Vec2{p.x, p.y} : t.position().XY();
    rb->lastAngle_ = t.worldRotationZ();
    rb->poseStamp_ = PoseStamp(rb->Object());
    rb->poseHierarchy_ = scene().hierarchyVersion();
    rb->poseStampValid_ = true;
  }
}

void PhysicsWorld::OnBeginContact(b2Contact* contact) {
  Collider2D* a = ColliderOf(contact->GetFixtureA());
  Collider2D* b = ColliderOf(contact->GetFixtureB());
  if (!a || !b || a == b) return;
  // Several fixture pairs of the same two colliders (polygon pieces) make one
  // collision: report the first one that begins.
  if (++contactCounts_[PairKey(a->id_, b->id_)] != 1) return;
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  const b2Vec2 point = contact->GetManifold()->pointCount > 0 ? wm.points[0] : contact->GetFixtureA()->GetBody()->GetPosition();
  CollisionEvent e;
  e.a = a;
  e.b = b;
  e.point = FromB2(point);
  e.normal = FromB2(wm.normal);
  e.velocityA = FromB2(contact->GetFixtureA()->GetBody()->GetLinearVelocityFromWorldPoint(point));
  e.velocityB = FromB2(contact->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(point));
  pendingCollisions_.push_back(std::move(e));
}

void PhysicsWorld::OnEndContact(b2Contact* contact) {
  const Collider2D* a = ColliderOf(contact->GetFixtureA());
  const Collider2D* b = ColliderOf(contact->GetFixtureB());
  if (!a || !b || a == b) return;
  auto it = contactCounts_.find(PairKey(a->id_, b->id_));
  if (it != contactCounts_.end() && --it->second <= 0) contactCounts_.erase(it);
}

bool PhysicsWorld::HearsStay(const Collider2D& own) const {
  // A component stops listening (overridesTriggerStay_ goes false) but never
  // starts again, so "nobody listens" holds until a component is added or
  // the host changes (HostOf's stamp). Hidden objects count here (DeliverTo
  // leaves them out), so the verdict also holds when they are shown.
  const std::uint32_t components = scene().componentsVersion();
  if (own.staySilent_ && own.staySilentComponents_ == components && own.staySilentHost_ == HostStamp()) return false;
  const SceneObject* objects[2] = {&own.Object(), nullptr};
  if (RigidBody2D* host = HostOf(own); host && &host->Object() != objects[0]) objects[1] = &host->Object();
  for (const SceneObject* object : objects) {
    if (!object) continue;
    for (const auto& comp : object->Components()) {
      if (comp->overridesTriggerStay_) {
        own.staySilent_ = false;
        return true;
      }
    }
  }
  own.staySilent_ = true;
  own.staySilentComponents_ = components;
  own.staySilentHost_ = own.hostStamp_;
  return false;
}

template <class Fn>
void PhysicsWorld::DeliverTo(Collider2D& own, Fn&& fn, bool stayOnly) {
  SceneObject* objects[2] = {&own.Object(), nullptr};
  if (RigidBody2D* host = HostOf(own); host && &host->Object() != objects[0]) objects[1] = &host->Object();
  // The snapshot's storage is kept from call to call (one allocation a
  // delivery otherwise); a nested delivery would find it taken and make its own.
  std::vector<Ref<Component>> components = std::move(deliverScratch_);
  for (SceneObject* object : objects) {
    if (!object || !object->activeInHierarchy()) continue;
    if (stayOnly) {
      // Most steps carry a stay for every overlap and few components listen:
      // skip the snapshot when none on this object does.
      bool any = false;
      for (const auto& comp : object->Components()) any = any || comp->overridesTriggerStay_;
      if (!any) continue;
    }
    // A snapshot: callbacks may add components to this very object.
    components.clear();
    for (const auto& comp : object->Components()) {
      if (!stayOnly || comp->overridesTriggerStay_) components.emplace_back(comp.get());
    }
    for (const Ref<Component>& ref : components) {
      if (!object->activeInHierarchy()) break;  // hidden by an earlier callback
      if (Component* comp = ref.get()) fn(*comp);
    }
  }
  components.clear();
  deliverScratch_ = std::move(components);
}

bool PhysicsWorld::DispatchCollisions() {
  if (pendingCollisions_.empty()) return false;
  std::vector<CollisionEvent> events = std::move(pendingCollisions_);
  pendingCollisions_.clear();
  ++dispatching_;
  for (const CollisionEvent& e : events) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (!a || !b) continue;
    RigidBody2D* bodyA = HostOf(*a);
    RigidBody2D* bodyB = HostOf(*b);
    Collision2D forA{b, bodyB, bodyB ? &bodyB->Object() : &b->Object(), a, e.point, e.normal, e.velocityB - e.velocityA};
    Collision2D forB{a, bodyA, bodyA ? &bodyA->Object() : &a->Object(), b, e.point, -e.normal, e.velocityA - e.velocityB};
    DeliverTo(*a, [&forA](Component& comp) { comp.OnCollisionEnter(forA); });
    if (Collider2D* bb = e.b.get()) DeliverTo(*bb, [&forB](Component& comp) { comp.OnCollisionEnter(forB); });
  }
  --dispatching_;
  return true;
}

namespace {

// Whether every corner of the box lies inside the fixture's core shape (its
// skin radius left out), so that anything within the box overlaps it.
bool ContainsBox(const b2Fixture& fixture, const b2Transform& xf, const b2AABB& box) {
  const b2Vec2 corners[4] = {box.lowerBound, {box.upperBound.x, box.lowerBound.y}, box.upperBound,
                             {box.lowerBound.x, box.upperBound.y}};
  const b2Shape* shape = fixture.GetShape();
  if (shape->GetType() == b2Shape::e_polygon) {
    const auto* poly = static_cast<const b2PolygonShape*>(shape);
    for (const b2Vec2& corner : corners) {
      const b2Vec2 local = b2MulT(xf, corner);
      for (int32 i = 0; i < poly->m_count; ++i) {
        if (b2Dot(poly->m_normals[i], local - poly->m_vertices[i]) > 0.0f) return false;
      }
    }
    return true;
  }
  if (shape->GetType() == b2Shape::e_circle) {
    const auto* circle = static_cast<const b2CircleShape*>(shape);
    const b2Vec2 centre = b2Mul(xf, circle->m_p);
    for (const b2Vec2& corner : corners) {
      if (b2DistanceSquared(corner, centre) > circle->m_radius * circle->m_radius) return false;
    }
    return true;
  }
  return false;
}

// The core (the shape without its skin radius) of an upright box: an axis
// box (AxisBoxOf) on a body that is not turned. False for anything else.
bool UprightBoxCore(const FixtureAxisBox& axis, const b2Transform& xf, b2AABB* core) {
  if (!axis.is || xf.q.s != 0.0f || xf.q.c != 1.0f) return false;
  core->lowerBound = b2Vec2(axis.lowerX, axis.lowerY) + xf.p;
  core->upperBound = b2Vec2(axis.upperX, axis.upperY) + xf.p;
  return true;
}

}  // namespace

// One fixture of the trigger being tracked, with what every test against it
// reuses: its bounding box (skin included) and, for an upright box, its core.
struct TriggerPiece {
  const b2Fixture* fixture = nullptr;
  b2Transform xf;
  b2AABB box;
  bool upright = false;
  b2AABB core;

  TriggerPiece(const b2Fixture& f, const FixtureAxisBox& axis, const b2Transform& bodyXf) : fixture(&f), xf(bodyXf) {
    f.GetShape()->ComputeAABB(&box, xf, 0);
    upright = UprightBoxCore(axis, xf, &core);
  }
};

namespace {

// Margin by which shortcuts below must be sure: well beyond rounding, so that
// b2TestOverlap's distance computation would find the cores at distance zero.
constexpr float kCertainDepth = b2_linearSlop;

bool CentreInside(const b2Shape& circle, const b2Transform& xf, const b2AABB& box) {
  if (circle.GetType() != b2Shape::e_circle) return false;
  const b2Vec2 c = b2Mul(xf, static_cast<const b2CircleShape&>(circle).m_p);
  return c.x - box.lowerBound.x > kCertainDepth && box.upperBound.x - c.x > kCertainDepth &&
         c.y - box.lowerBound.y > kCertainDepth && box.upperBound.y - c.y > kCertainDepth;
}

// Whether the cores of the trigger piece and another shape certainly
// intersect: two upright boxes that cross, or a circle centred inside an
// upright box. False means "not settled here".
bool CoresCertainlyIntersect(const TriggerPiece& t, const b2Shape& other, const FixtureAxisBox& otherAxis,
                             const b2Transform& xfO) {
  b2AABB otherCore;
  const bool otherUpright = UprightBoxCore(otherAxis, xfO, &otherCore);
  if (t.upright && otherUpright) {
    return std::min(t.core.upperBound.x, otherCore.upperBound.x) -
                   std::max(t.core.lowerBound.x, otherCore.lowerBound.x) >
               kCertainDepth &&
           std::min(t.core.upperBound.y, otherCore.upperBound.y) -
                   std::max(t.core.lowerBound.y, otherCore.lowerBound.y) >
               kCertainDepth;
  }
  return (t.upright && CentreInside(other, xfO, t.core)) ||
         (otherUpright && CentreInside(*t.fixture->GetShape(), t.xf, otherCore));
}

// b2TestOverlap (shapes with their skin radii within touching distance),
// answered without the distance computation when the bounding boxes (which
// include the radii) settle it: apart, or the other's box wholly inside the
// trigger's core; or when the cores plainly cross (the play area's edges
// across the ground tiles and score bands, a band across a tile).
// `otherBox` is the broad phase's box of the other piece (b2FixtureProxy::aabb):
// its bounding box at the body's pose, or, for a body the last step moved,
// the box around its poses before and after. Either way it holds the piece,
// so both answers it gives here stay exact; a box it only overestimates
// goes on to the tests below.
bool FixturesOverlap(const TriggerPiece& t, const b2Fixture& other, const FixtureAxisBox& otherAxis,
                     const b2AABB& otherBox) {
  const b2Transform& xfO = other.GetBody()->GetTransform();
  if (!b2TestOverlap(t.box, otherBox)) return false;
  if (t.upright) {
    if (otherBox.lowerBound.x >= t.core.lowerBound.x && otherBox.lowerBound.y >= t.core.lowerBound.y &&
        otherBox.upperBound.x <= t.core.upperBound.x && otherBox.upperBound.y <= t.core.upperBound.y) {
      return true;
    }
  } else if (ContainsBox(*t.fixture, t.xf, otherBox)) {
    return true;
  }
  if (CoresCertainlyIntersect(t, *other.GetShape(), otherAxis, xfO)) return true;
  return b2TestOverlap(t.fixture->GetShape(), 0, other.GetShape(), 0, t.xf, xfO);
}

}  // namespace

void PhysicsWorld::TrackTriggers() {
  // Every trigger's overlaps, each pair once. A pair is settled by the first
  // overlapping fixture pair found; a pair of two triggers is settled by the
  // one tested first (both would find the same overlap).
  found_.clear();
  const std::uint64_t pass = ++trackPass_;

  // The simulated colliders with the box around their pieces' broad-phase
  // boxes, gathered once: a trigger then tests a dozen colliders' boxes
  // instead of walking Box2D's tree (which visits every node for a trigger
  // as large as the play area) and testing each piece it meets.
  std::vector<TrackedCollider>& tracked = tracked_;
  tracked.clear();
  for (Collider2D* c : liveColliders_) {  // every simulated collider is live
    if (!IsSimulated(*c)) continue;
    b2AABB box = c->fixtures_.front()->GetAABB(0);
    for (std::size_t i = 1; i < c->fixtures_.size(); ++i) box.Combine(c->fixtures_[i]->GetAABB(0));
    tracked.push_back({c, box, c->body_->GetType() == b2_staticBody});
  }

  std::vector<TriggerPiece>& pieces = triggerPieces_;
  for (const TrackedCollider& tc : tracked) {
    Collider2D* t = tc.collider;
    if (!t->isTrigger_) continue;
    pieces.clear();
    for (std::size_t i = 0; i < t->fixtures_.size(); ++i) {
      pieces.emplace_back(*t->fixtures_[i], t->fixtureAxisBoxes_[i], t->body_->GetTransform());
    }
    b2AABB reach = pieces.front().box;
    for (std::size_t i = 1; i < pieces.size(); ++i) reach.Combine(pieces[i].box);
    for (const TrackedCollider& oc : tracked) {
      // The boxes first: they sit in this list, and most pairs end there.
      if (!b2TestOverlap(reach, oc.box) || (tc.isStatic && oc.isStatic)) continue;
      Collider2D* o = oc.collider;
      if (o == t || o->body_ == t->body_) continue;               // one body never triggers itself
      if (o->isTrigger_ && o->trackPass_ == pass) continue;      // that trigger's test settled it
      bool overlap = false;
      for (const TriggerPiece& piece : pieces) {
        for (std::size_t i = 0; i < o->fixtures_.size(); ++i) {
          const b2Fixture* f = o->fixtures_[i];
          if (FixturesOverlap(piece, *f, o->fixtureAxisBoxes_[i], f->GetAABB(0))) {
            overlap = true;
            break;
          }
        }
        if (overlap) break;
      }
      if (!overlap) continue;
      if (t->id_ < o->id_) {
        found_.push_back({PairKey(t->id_, o->id_), t, o});
      } else {
        found_.push_back({PairKey(t->id_, o->id_), o, t});
      }
    }
    t->trackPass_ = pass;
  }
  std::sort(found_.begin(), found_.end(), [](const FoundOverlap& x, const FoundOverlap& y) { return x.key < y.key; });

  // Exits first (overlaps no longer found), then enters and stays, each in
  // key order. Both lists are sorted by key: one merge pass, which moves the
  // records (no handle is copied) into this pass's list and the ended ones
  // aside; the events name them by index.
  std::vector<OverlapRecord>& next = nextOverlaps_;
  std::vector<OverlapRecord>& ended = endedOverlaps_;
  std::vector<TriggerEvent>& events = triggerEvents_;
  next.clear();
  ended.clear();
  events.clear();
  {
    auto it = overlaps_.begin();
    auto endOf = [&](OverlapRecord& r) {
      if (!r.removed) ended.push_back(std::move(r));
    };
    for (const FoundOverlap& f : found_) {
      for (; it != overlaps_.end() && it->key < f.key; ++it) endOf(*it);
      if (it != overlaps_.end() && it->key == f.key && !it->removed) {
        next.push_back(std::move(*it));
        ++it;
        events.push_back({TriggerPhase::Stay, static_cast<std::uint32_t>(next.size() - 1)});
      } else {
        if (it != overlaps_.end() && it->key == f.key) ++it;  // removed: a new overlap
        next.push_back({f.key, f.low, f.high});
        events.push_back({TriggerPhase::Enter, static_cast<std::uint32_t>(next.size() - 1)});
      }
    }
    for (; it != overlaps_.end(); ++it) endOf(*it);
  }
  overlaps_.swap(next);
  next.clear();
  if (events.empty() && ended.empty()) return;
  ++dispatching_;
  dispatchingTriggers_ = true;
  // By index: while these run, Remove and ColliderDestroyed only mark the
  // records they end (FixedStep refuses to run inside a callback, so
  // nothing adds any).
  for (std::size_t i = 0; i < ended.size(); ++i) DispatchTrigger(TriggerPhase::Exit, ended[i]);
  for (const TriggerEvent& e : events) DispatchTrigger(e.phase, overlaps_[e.index]);
  dispatchingTriggers_ = false;
  --dispatching_;
  ended.clear();  // drop the handles
  if (removedOverlaps_) {
    std::erase_if(overlaps_, [](const OverlapRecord& r) { return r.removed; });
    removedOverlaps_ = false;
  }
}

void PhysicsWorld::DispatchTrigger(TriggerPhase phase, const OverlapRecord& e) {
  auto call = [phase](Component& comp, Collider2D& other) {
    switch (phase) {
      case TriggerPhase::Enter: comp.OnTriggerEnter(other); break;
      case TriggerPhase::Stay: comp.OnTriggerStay(other); break;
      case TriggerPhase::Exit: comp.OnTriggerExit(other); break;
    }
  };
  const bool stayOnly = phase == TriggerPhase::Stay;
  Collider2D* first = e.a.get();
  Collider2D* second = e.b.get();
  // Most steps carry a stay for every overlap and few components listen:
  // the same test DeliverTo makes, without its set-up, for both sides.
  if (stayOnly && !(first && HearsStay(*first)) && !(second && HearsStay(*second))) return;
  if (Collider2D* a = first) {
    DeliverTo(
        *a,
        [&](Component& comp) {
          if (Collider2D* other = e.b.get()) call(comp, *other);
        },
        stayOnly);
  }
  if (Collider2D* b = e.b.get()) {
    DeliverTo(
        *b,
        [&](Component& comp) {
          if (Collider2D* other = e.a.get()) call(comp, *other);
        },
        stayOnly);
  }
}

// ---- queries --------------------------------------------------------------------------

std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 worldPoint) {
  std::vector<Collider2D*> hits;
  if (world_->IsLocked()) return hits;
  Sync();
  struct Query final : b2QueryCallback {
    PhysicsWorld* self = nullptr;
    b2Vec2 point;
    std::vector<Collider2D*>* hits = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (!c || !self->IsSimulated(*c) || !f->TestPoint(point)) return true;
      if (std::find(hits->begin(), hits->end(), c) == hits->end()) hits->push_back(c);
      return true;
    }
  } query;
  query.self = this;
  query.point = ToB2(worldPoint);
  query.hits = &hits;
  constexpr float kHalf = 1e-4f;
  b2AABB box;
  box.lowerBound = {worldPoint.x - kHalf, worldPoint.y - kHalf};
  box.upperBound = {worldPoint.x + kHalf, worldPoint.y + kHalf};
  world_->QueryAABB(&query, box);
  std::sort(hits.begin(), hits.end(), [](const Collider2D* x, const Collider2D* y) {
    const float zx = x->Object().GetTransform().position().z;
    const float zy = y->Object().GetTransform().position().z;
    if (zx != zy) return zx < zy;
    return x->id_ > y->id_;
  });
  return hits;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 worldPoint) {
  const std::vector<Collider2D*> hits = OverlapPointAll(worldPoint);
  return hits.empty() ? nullptr : hits.front();
}

std::shared_ptr<const SpriteShape> PhysicsWorld::ShapeFor(const Sprite& sprite) {
  bool traced = false;
  std::shared_ptr<const SpriteShape> shape = scene().engine().Shared<SpriteShapeCache>().Get(sprite, &traced);
  if (traced) ++shapesComputed_;
  return shape;
}

Collider2D* OverlapPoint(Scene& scene, Vec2 worldPoint) {
  PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
  return world ? world->OverlapPoint(worldPoint) : nullptr;
}

}  // namespace engine

#if defined(__linux__)
// Box2D times every step, its phases and every island (one for each awake
// body that touches no other: each scrolling kinematic body) for
// b2World::GetProfile, with two gettimeofday calls a timer: about four for
// each kinematic body a step, some tenth of the step's time here. The engine
// never reads the profile, so the program defines Box2D's timer itself, doing
// nothing. The linker exports these definitions (the Box2D library refers to
// them) and the dynamic linker binds the library's own calls to them, as the
// program comes first; they live in this file because it is linked wherever
// Box2D is used. b2World::GetProfile() reads zeros.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }
#endif
