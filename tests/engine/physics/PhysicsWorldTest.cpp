// The physics world driven step by step on a bare scene: triggers between
// every body kind, collisions, freeze constraints, forces, teleports, and
// changes made from inside callbacks.
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Sprite.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

struct Event {
  std::string kind;   // "enter", "stay", "exit", "collision"
  std::string other;  // the other collider's object name
  std::uint64_t step;
};

// Records every physics callback its object receives; hooks let a test act
// from inside a callback.
class Recorder final : public Component {
 public:
  std::vector<Event> events;
  std::function<void(Collider2D&)> onEnter;
  std::function<void(Collider2D&)> onStay;
  std::function<void(Collider2D&)> onExit;
  std::function<void(const Collision2D&)> onCollision;
  std::optional<Collision2D> lastCollision;

  void OnTriggerEnter(Collider2D& other) override {
    Record("enter", other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay(Collider2D& other) override {
    Record("stay", other);
    if (onStay) onStay(other);
  }
  void OnTriggerExit(Collider2D& other) override {
    Record("exit", other);
    if (onExit) onExit(other);
  }
  void OnCollisionEnter(const Collision2D& c) override {
    lastCollision = c;
    Record("collision", *c.collider);
    if (onCollision) onCollision(c);
  }

  int Count(const std::string& kind, const std::string& other = "") const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind && (other.empty() || e.other == other) ? 1 : 0;
    return n;
  }

 private:
  void Record(const char* kind, Collider2D& other) {
    const PhysicsWorld* w = GetScene().FindSystem<PhysicsWorld>();
    events.push_back({kind, other.Object().name(), w ? w->stepCount() : 0});
  }
};

class PhysicsWorldTest : public ::testing::Test {
 protected:
  PhysicsWorldTest() : scene_(std::make_unique<Scene>(ctx_, "Physics", 0)) {}

  Scene& scene() { return *scene_; }
  PhysicsWorld& world() { return scene_->System<PhysicsWorld>(); }

  // An object with a box collider, and a body unless `type` is empty
  // (then the collider gets an implicit static body).
  SceneObject& Box(const std::string& name, Vec2 pos, Vec2 size, std::optional<BodyType> type, bool trigger = false) {
    SceneObject& o = scene_->CreateObject(name);
    o.GetTransform().SetPosition(Vec3(pos));
    if (type) {
      RigidBody2DDef def;
      def.bodyType = *type;
      o.Add<RigidBody2D>(def);
    }
    o.Add<BoxCollider2D>(size).SetIsTrigger(trigger);
    o.Add<Recorder>();
    return o;
  }

  static Recorder& Rec(SceneObject& o) { return *o.Get<Recorder>(); }
  static RigidBody2D& Body(SceneObject& o) { return *o.Get<RigidBody2D>(); }

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      scene_->FixedStep(kStep);
      scene_->ProcessDestroys();
    }
  }

  EngineContext ctx_;
  std::unique_ptr<Scene> scene_;
};

// ---- triggers ---------------------------------------------------------------------------

struct TriggerPair {
  const char* name;
  std::optional<BodyType> triggerType;  // empty: implicit static body
  std::optional<BodyType> moverType;
  bool moverIsTrigger;
};

class TriggerPairs : public PhysicsWorldTest, public ::testing::WithParamInterface<TriggerPair> {};

// A mover at -5 units/s passes through a 1×1 trigger: one enter, a stay on
// every step while they overlap, one exit, heard on both sides.
TEST_P(TriggerPairs, EnterStayOnEveryStepThenExitOnBothSides) {
  const TriggerPair& p = GetParam();
  SceneObject& area = Box("Area", {0, 0}, {1, 1}, p.triggerType, true);
  SceneObject& mover = Box("Mover", {3, 0}, {1, 1}, p.moverType, p.moverIsTrigger);
  if (p.moverType == BodyType::Dynamic) Body(mover).SetGravityScale(0.0f);
  Body(mover).SetVelocity({-5, 0});

  Step(60);  // 6 units of travel: from x = 3 to x = -3

  for (SceneObject* side : {&area, &mover}) {
    const Recorder& r = Rec(*side);
    const std::string other = side == &area ? "Mover" : "Area";
    ASSERT_EQ(r.Count("enter", other), 1) << p.name << " on " << side->name();
    ASSERT_EQ(r.Count("exit", other), 1) << p.name << " on " << side->name();
    // Overlap while |x| < 1 (plus Box2D's polygon skin): about 20 steps.
    EXPECT_GE(r.Count("stay", other), 18) << p.name;
    EXPECT_LE(r.Count("stay", other), 22) << p.name;
    // Enter first, then stays on consecutive steps, then the exit.
    std::uint64_t expected = 0;
    for (const Event& e : r.events) {
      if (e.kind == "enter") {
        expected = e.step + 1;
      } else if (e.kind == "stay") {
        EXPECT_EQ(e.step, expected++) << p.name;
      } else if (e.kind == "exit") {
        EXPECT_EQ(e.step, expected) << p.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    BodyKinds, TriggerPairs,
    ::testing::Values(TriggerPair{"kinematic_kinematic", BodyType::Kinematic, BodyType::Kinematic, false},
                      TriggerPair{"implicit_static_kinematic", std::nullopt, BodyType::Kinematic, false},
                      TriggerPair{"static_kinematic", BodyType::Static, BodyType::Kinematic, false},
                      TriggerPair{"kinematic_dynamic", BodyType::Kinematic, BodyType::Dynamic, false},
                      TriggerPair{"trigger_trigger", BodyType::Kinematic, BodyType::Kinematic, true}),
    [](const ::testing::TestParamInfo<TriggerPair>& p) { return std::string(p.param.name); });

// Whether a trigger and a probe overlap is Box2D's exact answer (polygons
// carry a 0.01 skin each), also where the bounding boxes alone decide it:
// probes wholly inside, straddling an edge, within or just past touching,
// and inside the box of a rotated trigger or a circle but outside the shape.
TEST_F(PhysicsWorldTest, TriggerOverlapsAreExactAtTheEdges) {
  struct Case {
    const char* name;
    float triggerAngle;  // degrees; the 2×2 box trigger (or a circle of radius 1)
    bool circleTrigger;
    Vec2 probe;          // centre of a 0.2×0.2 box, from the trigger's centre
    bool overlaps;
  };
  const Case cases[] = {
      {"inside", 0, false, {0.3f, -0.4f}, true},
      {"straddling_an_edge", 0, false, {1.0f, 0.5f}, true},
      {"within_the_skins", 0, false, {1.115f, 0}, true},   // gap 0.015 < 0.01 + 0.01
      {"past_the_skins", 0, false, {1.125f, 0}, false},    // gap 0.025
      {"far", 0, false, {3, 0}, false},
      {"inside_rotated", 45, false, {0.5f, 0.5f}, true},
      {"corner_of_a_rotated_box", 45, false, {0.85f, 0.85f}, false},
      {"inside_a_circle", 0, true, {0.5f, 0.5f}, true},
      {"corner_of_a_circle_box", 0, true, {0.88f, 0.88f}, false},
  };
  for (const Case& c : cases) {
    const Vec2 centre{5, 2};  // away from the origin, so the trigger's own transform counts
    SceneObject& area = scene().CreateObject("Area");
    area.GetTransform().SetPosition(Vec3(centre));
    area.GetTransform().SetLocalEulerAngles({0, 0, c.triggerAngle});
    if (c.circleTrigger) {
      area.Add<CircleCollider2D>(1.0f).SetIsTrigger(true);
    } else {
      area.Add<BoxCollider2D>(Vec2{2, 2}).SetIsTrigger(true);
    }
    auto& rec = area.Add<Recorder>();
    SceneObject& probe = Box("Probe", centre + c.probe, {0.2f, 0.2f}, BodyType::Kinematic);
    Step(1);
    EXPECT_EQ(rec.Count("enter", "Probe"), c.overlaps ? 1 : 0) << c.name;
    EXPECT_EQ(Rec(probe).Count("enter", "Area"), c.overlaps ? 1 : 0) << c.name;
    area.Destroy();
    probe.Destroy();
    Step(1);
  }
}

// Upright boxes that cross each other (a tall band across a wide tile, a tile
// across the play area's edge) and circles about a box's edges: seeded
// placements from deep overlap to just apart, each judged as Box2D's own
// shape test judges the same shapes.
TEST_F(PhysicsWorldTest, CrossingBoxesAndCirclesOverlapExactlyAsBox2DSays) {
  std::uint32_t seed = 12345;
  auto uniform = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  const Vec2 centre{5, 2};
  const Vec2 triggerSize{2, 1.5f};
  b2PolygonShape triggerShape;
  triggerShape.SetAsBox(triggerSize.x / 2, triggerSize.y / 2);
  const b2Transform triggerXf(b2Vec2(centre.x, centre.y), b2Rot(0));
  int overlapping = 0;
  for (int i = 0; i < 300; ++i) {
    const bool circle = i % 3 == 2;
    const Vec2 size = i % 3 == 0 ? Vec2{uniform(0.05f, 0.5f), uniform(2, 6)} : Vec2{uniform(2, 6), uniform(0.05f, 0.5f)};
    const float radius = uniform(0.05f, 0.6f);
    const Vec2 reach = circle ? Vec2{radius, radius} : size * 0.5f;
    // Crossing anywhere, or within a few skins of touching along one axis
    // or both (about a corner).
    const Vec2 touch = triggerSize * 0.5f + reach;
    Vec2 offset{uniform(-1, 1) * touch.x, uniform(-1, 1) * touch.y};
    const int mode = (i / 3) % 4;
    if (mode == 1 || mode == 2) offset.x = (offset.x < 0 ? -1.0f : 1.0f) * (touch.x + uniform(-0.03f, 0.03f));
    if (mode == 3 || mode == 2) offset.y = (offset.y < 0 ? -1.0f : 1.0f) * (touch.y + uniform(-0.03f, 0.03f));
    SceneObject& area = Box("Area", centre, triggerSize, BodyType::Kinematic, true);
    SceneObject& probe = scene().CreateObject("Probe");
    probe.GetTransform().SetPosition(Vec3(centre + offset));
    probe.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
    b2PolygonShape box;
    b2CircleShape round;
    const b2Shape* probeShape = &box;
    if (circle) {
      probe.Add<CircleCollider2D>(radius);
      round.m_radius = radius;
      probeShape = &round;
    } else {
      probe.Add<BoxCollider2D>(size);
      box.SetAsBox(size.x / 2, size.y / 2);
    }
    Step(1);
    const b2Transform probeXf(b2Vec2(centre.x + offset.x, centre.y + offset.y), b2Rot(0));
    const bool expected = b2TestOverlap(&triggerShape, 0, probeShape, 0, triggerXf, probeXf);
    overlapping += expected ? 1 : 0;
    EXPECT_EQ(Rec(area).Count("enter", "Probe"), expected ? 1 : 0)
        << "case " << i << (circle ? ": circle r " : ": box ") << (circle ? radius : size.x) << " at " << offset.x
        << ", " << offset.y;
    area.Destroy();
    probe.Destroy();
    Step(1);
  }
  // Both answers are well represented.
  EXPECT_GT(overlapping, 60);
  EXPECT_LT(overlapping, 240);
}

// Stays skip components that do not listen, but never a listener on the other
// object of the pair's side (the body's object above a child collider).
TEST_F(PhysicsWorldTest, StaysReachAListenerOnTheBodyAboveAChildCollider) {
  SceneObject& area = Box("Area", {0, 0}, {4, 4}, std::nullopt, true);
  SceneObject& body = scene().CreateObject("Body");
  body.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
  auto& listener = body.Add<Recorder>();
  SceneObject& child = body.CreateChild("Foot");
  child.Add<BoxCollider2D>(Vec2{1, 1});
  Step(4);
  EXPECT_EQ(listener.Count("enter", "Area"), 1);
  EXPECT_EQ(listener.Count("stay", "Area"), 3);
  EXPECT_EQ(Rec(area).Count("stay", "Foot"), 3);
}

TEST_F(PhysicsWorldTest, StaticPairsAndCollidersOnOneBodyNeverTrigger) {
  SceneObject& area = Box("Area", {0, 0}, {4, 4}, std::nullopt, true);
  Box("Wall", {0, 0}, {1, 1}, std::nullopt);
  SceneObject& body = Box("Body", {10, 0}, {1, 1}, BodyType::Kinematic, true);
  body.Add<CircleCollider2D>(0.5f);  // a second collider on the same body
  Step(3);
  EXPECT_TRUE(Rec(area).events.empty());
  EXPECT_TRUE(Rec(body).events.empty());
}

TEST_F(PhysicsWorldTest, ObjectLeavingAStaticBoundaryGetsAnExit) {
  // The play-area boundary: a static trigger; obstacles scroll out of it.
  SceneObject& boundary = Box("Boundary", {0, 0}, {16, 10}, std::nullopt, true);
  SceneObject& obstacle = Box("Obstacle", {7.5f, 0}, {1, 1}, BodyType::Kinematic);
  int hidden = 0;
  Rec(boundary).onExit = [&](Collider2D& other) {
    other.Object().SetActive(false);
    ++hidden;
  };
  Step(1);
  EXPECT_EQ(Rec(boundary).Count("enter"), 1);
  Body(obstacle).SetVelocity({-5, 0});
  Step(200);  // 20 units: well past the left edge at x = -8
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(obstacle.activeSelf());
  // Hidden by the boundary's callback before its own turn, the obstacle
  // hears nothing; the exit is not repeated.
  EXPECT_EQ(Rec(obstacle).Count("exit"), 0);
  EXPECT_EQ(Rec(boundary).Count("exit"), 1);
}

TEST_F(PhysicsWorldTest, HidingAnObjectMidOverlapGivesOneExitAndShowingItEntersAgain) {
  SceneObject& treat = Box("Treat", {0, 0}, {1, 1}, BodyType::Kinematic, true);
  SceneObject& obstacle = Box("Obstacle", {0.5f, 0}, {1, 1}, BodyType::Kinematic);
  Step(3);
  ASSERT_EQ(Rec(treat).Count("enter", "Obstacle"), 1);
  ASSERT_EQ(Rec(treat).Count("stay", "Obstacle"), 2);

  obstacle.SetActive(false);
  Step(3);
  EXPECT_EQ(Rec(treat).Count("exit", "Obstacle"), 1);
  EXPECT_EQ(Rec(treat).Count("stay", "Obstacle"), 2);
  EXPECT_EQ(Rec(obstacle).Count("exit"), 0);  // a hidden object gets no callbacks

  obstacle.SetActive(true);
  Step(1);
  EXPECT_EQ(Rec(treat).Count("enter", "Obstacle"), 2);
}

TEST_F(PhysicsWorldTest, DisablingTheColliderGivesAnExit) {
  SceneObject& area = Box("Area", {0, 0}, {2, 2}, BodyType::Kinematic, true);
  SceneObject& other = Box("Other", {0, 0}, {1, 1}, BodyType::Kinematic);
  Step(2);
  other.Get<BoxCollider2D>()->SetEnabled(false);
  Step(2);
  EXPECT_EQ(Rec(area).Count("exit", "Other"), 1);
  EXPECT_EQ(Rec(other).Count("exit", "Area"), 1);  // the object is still shown
  EXPECT_FALSE(other.Get<BoxCollider2D>()->isSimulated());
  other.Get<BoxCollider2D>()->SetEnabled(true);
  Step(1);
  EXPECT_EQ(Rec(area).Count("enter", "Other"), 2);
}

TEST_F(PhysicsWorldTest, DestroyingAnObjectMidOverlapGivesTheOtherSideAnExit) {
  SceneObject& area = Box("Area", {0, 0}, {2, 2}, std::nullopt, true);
  SceneObject& doomed = Box("Doomed", {0, 0}, {1, 1}, BodyType::Kinematic);
  Step(2);
  doomed.Destroy();
  scene().ProcessDestroys();  // the exit comes with the destruction, at the end of the frame
  EXPECT_EQ(Rec(area).Count("exit", "Doomed"), 1);
  EXPECT_EQ(world().overlapCount(), 0u);
  Step(2);
  EXPECT_EQ(Rec(area).Count("exit"), 1);
}

// Stays nobody hears are skipped; a listener added later, on the collider's
// object or on its body's, hears them from the next step on.
TEST_F(PhysicsWorldTest, AListenerAddedToASilentOverlapHearsItsStays) {
  SceneObject& area = scene().CreateObject("Area");
  area.Add<BoxCollider2D>(Vec2{4, 4}).SetIsTrigger(true);
  SceneObject& body = scene().CreateObject("Body");
  RigidBody2DDef def;
  def.bodyType = BodyType::Kinematic;
  body.Add<RigidBody2D>(def);
  SceneObject& piece = body.CreateChild("Piece");
  piece.Add<BoxCollider2D>(Vec2{1, 1});
  Step(3);
  ASSERT_EQ(world().overlapCount(), 1u);

  Recorder& onBody = body.Add<Recorder>();
  Step(2);
  EXPECT_EQ(onBody.Count("stay", "Area"), 2);
  Recorder& onArea = area.Add<Recorder>();
  Step(1);
  EXPECT_EQ(onArea.Count("stay", "Piece"), 1);
  EXPECT_EQ(onBody.Count("stay", "Area"), 3);
}

TEST_F(PhysicsWorldTest, CallbacksMayHideDestroyAndAddWhileDispatching) {
  SceneObject& area = Box("Area", {0, 0}, {4, 4}, BodyType::Kinematic, true);
  SceneObject& a = Box("A", {0, 0}, {1, 1}, BodyType::Kinematic);
  SceneObject& b = Box("B", {1, 0}, {1, 1}, BodyType::Kinematic);
  SceneObject* added = nullptr;
  // On the first enter: hide B (whose own enter may still be queued), destroy
  // A, and add a new trigger collider that overlaps the area.
  Rec(area).onEnter = [&](Collider2D& other) {
    if (added) return;
    b.SetActive(false);
    other.Object().Destroy();
    added = &Box("Added", {-1, 0}, {1, 1}, BodyType::Kinematic, true);
  };
  Step(1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Rec(b).Count("enter"), 0);  // hidden before its turn
  Step(2);
  EXPECT_EQ(Rec(*added).Count("enter", "Area"), 1);
  EXPECT_EQ(Rec(area).Count("enter", "Added"), 1);
  EXPECT_GE(Rec(*added).Count("stay", "Area"), 1);
  EXPECT_EQ(scene().Find("A"), nullptr);
  (void)a;
}

TEST_F(PhysicsWorldTest, APooledObjectPlacedByHandTeleportsAndEntersWhereItLands) {
  SceneObject& treat = Box("Treat", {7.5f, 1}, {0.5f, 0.5f}, BodyType::Kinematic, true);
  SceneObject& obstacle = Box("Obstacle", {-15, -25}, {1, 1}, BodyType::Kinematic);
  obstacle.SetActive(false);
  Step(2);
  obstacle.GetTransform().SetPosition({7.5f, 1, 0});
  obstacle.SetActive(true);
  Body(obstacle).SetVelocity({-5, 0});
  Body(treat).SetVelocity({-5, 0});
  Step(1);
  EXPECT_EQ(Rec(treat).Count("enter", "Obstacle"), 1);
  EXPECT_NEAR(obstacle.GetTransform().position().x, 7.4f, 1e-5f);
  EXPECT_NEAR(obstacle.GetTransform().position().y, 1.0f, 1e-6f);
}

// ---- collisions -------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, CollisionEnterIsReportedOnceToBothSides) {
  SceneObject& ground = Box("Ground", {0, -1}, {20, 1}, BodyType::Kinematic);
  ground.SetTag("Ground");
  SceneObject& cat = scene().CreateObject("Cat");
  cat.SetTag("Player");
  cat.GetTransform().SetPosition({0, 1, 0});
  auto& rb = cat.Add<RigidBody2D>(RigidBody2DDef{.constraints = Constraints2D::FreezeRotation});
  // A concave outline (several convex pieces touch the ground at once).
  cat.Add<PolygonCollider2D>().SetPaths({{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0.3f, 0.5f},
                                          {0.0f, -0.2f}, {-0.3f, 0.5f}, {-0.5f, 0.5f}}});
  cat.Add<Recorder>();
  ASSERT_GT(cat.Get<PolygonCollider2D>()->convexPieces().size(), 1u);

  Step(100);
  EXPECT_EQ(Rec(ground).Count("collision", "Cat"), 1);
  EXPECT_EQ(Rec(cat).Count("collision", "Ground"), 1);
  const Collision2D& seenByGround = *Rec(ground).lastCollision;
  EXPECT_EQ(seenByGround.rigidbody, &rb);
  EXPECT_EQ(seenByGround.object, &cat);
  EXPECT_EQ(seenByGround.ownCollider, ground.Get<BoxCollider2D>());
  EXPECT_LT(seenByGround.relativeVelocity.y, 0.0f);  // the cat came down onto it
  const Collision2D& seenByCat = *Rec(cat).lastCollision;
  EXPECT_EQ(seenByCat.collider, ground.Get<BoxCollider2D>());
  EXPECT_EQ(seenByCat.object->tag(), "Ground");
  // Resting on the ground: top of the ground at -0.5, the cat's half height 0.5.
  EXPECT_NEAR(cat.GetTransform().position().y, 0.0f, 0.03f);
}

// Collisions are discrete by default; at the game's speeds nothing passes
// through: the cat falling faster than it ever does (its top speed is about
// 7 units/s) onto a ground tile as thick as the game's, and a thin obstacle
// scrolling into it at twice the game's speed.
TEST_F(PhysicsWorldTest, DiscreteCollisionsHoldAtTheGamesSpeeds) {
  EXPECT_FALSE(world().continuousPhysics());
  struct Case {
    const char* name;
    Vec2 catVelocity;
    float gravityScale;
    float obstacleWidth;  // 0: none
    Vec2 expectedCat;     // where the cat ends up (checked to 0.03)
  };
  const Case cases[] = {
      {"falling_onto_the_ground", {0, -9}, 0.65f, 0, {0, -0.85f}},
      {"thin_obstacle_scrolling_in", {0, 0}, 0.65f, 0.1f, {0, -0.85f}},
  };
  for (const Case& c : cases) {
    SceneObject& ground = Box("Ground", {0, -2.6f}, {16, 2.5f}, BodyType::Kinematic);
    SceneObject& cat = Box("Cat", {0, c.obstacleWidth > 0 ? -0.85f : 3.5f}, {1, 1}, BodyType::Dynamic);
    Body(cat).SetConstraints(Constraints2D::FreezePositionX | Constraints2D::FreezeRotation);
    Body(cat).SetGravityScale(c.gravityScale);
    Body(cat).SetVelocity(c.catVelocity);
    SceneObject* obstacle = nullptr;
    if (c.obstacleWidth > 0) {
      obstacle = &Box("Obstacle", {3, -0.85f}, {c.obstacleWidth, 0.8f}, BodyType::Kinematic);
      Body(*obstacle).SetVelocity({-10, 0});
    }
    Step(50);
    EXPECT_NEAR(cat.GetTransform().position().y, c.expectedCat.y, 0.03f) << c.name;
    EXPECT_EQ(Rec(cat).Count("collision", "Ground"), 1) << c.name;
    if (obstacle) {
      EXPECT_EQ(Rec(cat).Count("collision", "Obstacle"), 1) << c.name;
    }
    for (SceneObject* o : {&ground, &cat, obstacle}) {
      if (o) o->Destroy();
    }
    Step(1);
  }
}

// The limit of discrete collision, and the setting that lifts it: a bullet
// crossing more than a thin wall in one step.
TEST_F(PhysicsWorldTest, AContinuousWorldStopsWhatADiscreteOnePassesThrough) {
  for (const bool continuous : {false, true}) {
    world().SetContinuousPhysics(continuous);
    SceneObject& wall = Box("Wall", {2, 0}, {0.1f, 4}, std::nullopt);
    SceneObject& bullet = scene().CreateObject("Bullet");
    bullet.GetTransform().SetPosition({0.3f, 0, 0});  // one step of 2 units lands it clear past the wall
    bullet.Add<RigidBody2D>(RigidBody2DDef{.gravityScale = 0.0f, .velocity = {100, 0}});
    bullet.Add<CircleCollider2D>(0.1f);
    bullet.Add<Recorder>();
    Step(5);
    EXPECT_EQ(Rec(bullet).Count("collision", "Wall"), continuous ? 1 : 0) << continuous;
    EXPECT_EQ(bullet.GetTransform().position().x < 2.0f, continuous) << continuous;
    wall.Destroy();
    bullet.Destroy();
    Step(1);
  }
}

TEST_F(PhysicsWorldTest, CollisionWithAnImplicitStaticColliderNamesItsObject) {
  SceneObject& floor = Box("Floor", {0, -1}, {20, 1}, std::nullopt);
  SceneObject& ball = scene().CreateObject("Ball");
  ball.Add<RigidBody2D>();
  ball.Add<CircleCollider2D>(0.25f);
  ball.Add<Recorder>();
  Step(60);
  ASSERT_EQ(Rec(ball).Count("collision", "Floor"), 1);
  EXPECT_EQ(Rec(ball).lastCollision->rigidbody, nullptr);
  EXPECT_EQ(Rec(ball).lastCollision->object, &floor);
  EXPECT_EQ(Rec(floor).Count("collision", "Ball"), 1);
}

TEST_F(PhysicsWorldTest, ChildCollidersJoinTheParentBodyAtTheirLocalOffset) {
  Box("Floor", {0, -1}, {20, 1}, std::nullopt);
  SceneObject& parent = scene().CreateObject("Parent");
  parent.Add<RigidBody2D>(RigidBody2DDef{.constraints = Constraints2D::FreezeRotation});
  parent.Add<Recorder>();
  SceneObject& child = parent.CreateChild("Foot");
  child.GetTransform().SetLocalPosition({2, -1, 0});
  child.Add<BoxCollider2D>(Vec2{1, 1});
  Step(100);
  // The child's box rests on the floor (top at -0.5), so the parent sits at 1.
  EXPECT_NEAR(parent.GetTransform().position().y, 1.0f, 0.03f);
  EXPECT_EQ(child.Get<BoxCollider2D>()->attachedRigidbody(), parent.Get<RigidBody2D>());
  // The body's object hears the child collider's collisions too.
  EXPECT_EQ(Rec(parent).Count("collision", "Floor"), 1);
  EXPECT_EQ(world().OverlapPoint({2, 0}), child.Get<BoxCollider2D>());
  EXPECT_EQ(world().OverlapPoint({0, 0.5f}), nullptr);
}

// Changes made by hand anywhere above a body or a collider reach Box2D at the
// next step, after steps that changed nothing: a moved parent teleports the
// body, a parent's scale or a child's offset reshapes the collider, and a
// collider moved under another body joins it.
TEST_F(PhysicsWorldTest, HandMadeChangesAnywhereAboveReachTheSimulation) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& root, SceneObject& bodyObject, SceneObject& foot, SceneObject& other)> change;
    Vec2 bodyAt;   // where the Box2D body is afterwards
    Rect footBox;  // world bounds of the foot's 1×1 box afterwards (without Box2D's skin)
    const char* footBody;  // object whose body carries the foot
  };
  const Case cases[] = {
      {"nothing", [](SceneObject&, SceneObject&, SceneObject&, SceneObject&) {}, {0, 0}, {0.5f, -0.5f, 1, 1}, "Body"},
      {"root_moved", [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) { r.GetTransform().SetPosition({0, 3, 0}); },
       {0, 3}, {0.5f, 2.5f, 1, 1}, "Body"},
      {"root_scaled", [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) { r.GetTransform().SetLocalScale({2, 2}); },
       {0, 0}, {1, -1, 2, 2}, "Body"},
      {"foot_moved", [](SceneObject&, SceneObject&, SceneObject& f, SceneObject&) { f.GetTransform().SetLocalPosition({-2, 0, 0}); },
       {0, 0}, {-2.5f, -0.5f, 1, 1}, "Body"},
      {"foot_moved_to_another_body", [](SceneObject&, SceneObject&, SceneObject& f, SceneObject& o) {
         f.SetParent(&o);
         f.GetTransform().SetLocalPosition({0, 0, 0});
       }, {0, 0}, {4.5f, -0.5f, 1, 1}, "Other"},
  };
  for (const Case& c : cases) {
    SceneObject& root = scene().CreateObject("Root");
    SceneObject& bodyObject = root.CreateChild("Body");
    bodyObject.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
    SceneObject& foot = bodyObject.CreateChild("Foot");
    foot.GetTransform().SetLocalPosition({1, 0, 0});
    auto& box = foot.Add<BoxCollider2D>(Vec2{1, 1});
    SceneObject& other = scene().CreateObject("Other");
    other.GetTransform().SetPosition({5, 0, 0});
    other.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
    Step(3);  // settled: these steps find nothing changed
    c.change(root, bodyObject, foot, other);
    Step(1);
    const b2Vec2 p = bodyObject.Get<RigidBody2D>()->box2dBody()->GetPosition();
    EXPECT_NEAR(p.x, c.bodyAt.x, 1e-5f) << c.name;
    EXPECT_NEAR(p.y, c.bodyAt.y, 1e-5f) << c.name;
    const Rect b = box.bounds();
    EXPECT_NEAR(b.x, c.footBox.x - 0.01f, 1e-4f) << c.name;
    EXPECT_NEAR(b.y, c.footBox.y - 0.01f, 1e-4f) << c.name;
    EXPECT_NEAR(b.w, c.footBox.w + 0.02f, 1e-4f) << c.name;
    EXPECT_NEAR(b.h, c.footBox.h + 0.02f, 1e-4f) << c.name;
    ASSERT_NE(box.attachedRigidbody(), nullptr) << c.name;
    EXPECT_EQ(box.attachedRigidbody()->Object().name(), c.footBody) << c.name;
    EXPECT_EQ(world().OverlapPoint({c.footBox.x + 0.5f * c.footBox.w, c.footBox.y + 0.5f * c.footBox.h}), &box) << c.name;
    // The foot's shape rides on the body it now belongs to.
    bodyObject.Get<RigidBody2D>()->SetVelocity({0, -5});
    other.Get<RigidBody2D>()->SetVelocity({0, 5});
    Step(1);
    const float expectedY = c.footBox.y + (std::string(c.footBody) == "Other" ? 0.1f : -0.1f);
    EXPECT_NEAR(box.bounds().y, expectedY - 0.01f, 1e-4f) << c.name;
    root.Destroy();
    other.Destroy();
    Step(1);
  }
}

// ---- body settings ----------------------------------------------------------------------

TEST_F(PhysicsWorldTest, AForceActsOverOneStep) {
  struct Case {
    float mass, gravityScale, expected;
  };
  for (const Case c : {Case{1.0f, 0.0f, 5.0f}, Case{1.0f, 1.0f, 5.0f - 9.81f * kStep}, Case{0.3f, 0.0f, 250.0f * kStep / 0.3f}}) {
    SceneObject& o = scene().CreateObject("Body");
    auto& rb = o.Add<RigidBody2D>(RigidBody2DDef{.mass = c.mass, .gravityScale = c.gravityScale});
    o.Add<BoxCollider2D>(Vec2{3, 0.2f});  // any size: the mass is the body's
    Step(1);
    const float before = rb.velocity().y;
    rb.AddForce({0, 250});
    Step(1);
    EXPECT_NEAR(rb.velocity().y - before, c.expected, 1e-4f) << "mass " << c.mass;
    Step(1);  // the force is spent: only gravity acts now
    EXPECT_NEAR(rb.velocity().y - before, c.expected - c.gravityScale * 9.81f * kStep, 1e-4f);
    o.Destroy();
    Step(1);
  }
}

TEST_F(PhysicsWorldTest, MassSurvivesColliderChanges) {
  SceneObject& o = scene().CreateObject("Cat");
  auto& rb = o.Add<RigidBody2D>(RigidBody2DDef{.gravityScale = 0.0f});
  rb.SetMass(0.3f);
  o.Add<BoxCollider2D>(Vec2{1, 1});
  Step(1);
  o.Add<CircleCollider2D>(2.0f);  // much larger: Box2D would derive a far larger mass
  o.Get<BoxCollider2D>()->SetEnabled(false);
  rb.AddForce({0, 3});
  Step(1);
  EXPECT_NEAR(rb.velocity().y, 3.0f * kStep / 0.3f, 1e-4f);
  EXPECT_FLOAT_EQ(rb.mass(), 0.3f);
  rb.SetMass(-1.0f);  // refused
  EXPECT_FLOAT_EQ(rb.mass(), 0.3f);
}

// A collider's Box2D pieces are kept while it is hidden and reused when it
// comes back; whatever changed meanwhile (its outline, offset, the object's
// scale) must show in the rebuilt shape.
TEST_F(PhysicsWorldTest, AColliderShownAgainHasTheShapeItHasNow) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&, PolygonCollider2D&)> change;
    Rect expected;  // world bounds after showing it again (Box2D adds a 0.01 skin)
  };
  const Case cases[] = {
      {"unchanged", [](SceneObject&, PolygonCollider2D&) {}, {-0.5f, -0.5f, 1, 1}},
      {"new_outline", [](SceneObject&, PolygonCollider2D& p) { p.SetPaths({{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}); },
       {0, 0, 2, 1}},
      {"offset", [](SceneObject&, PolygonCollider2D& p) { p.SetOffset({1, 0}); }, {0.5f, -0.5f, 1, 1}},
      {"scale", [](SceneObject& o, PolygonCollider2D&) { o.GetTransform().SetLocalScale({2, 3}); },
       {-1, -1.5f, 2, 3}},
  };
  for (const Case& c : cases) {
    SceneObject& o = scene().CreateObject("Shape");
    o.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
    auto& poly = o.Add<PolygonCollider2D>();
    poly.SetPaths({{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}});
    Step(1);
    o.SetActive(false);
    Step(1);
    c.change(o, poly);
    o.SetActive(true);
    Step(1);
    const Rect b = poly.bounds();
    EXPECT_NEAR(b.x, c.expected.x - 0.01f, 1e-4f) << c.name;
    EXPECT_NEAR(b.y, c.expected.y - 0.01f, 1e-4f) << c.name;
    EXPECT_NEAR(b.w, c.expected.w + 0.02f, 1e-4f) << c.name;
    EXPECT_NEAR(b.h, c.expected.h + 0.02f, 1e-4f) << c.name;
    o.Destroy();
    Step(1);
  }
}

// Switching a many-piece collider off and on (as the cat's frame colliders
// do) leaves the body's mass, centre of mass and inertia as they were.
TEST_F(PhysicsWorldTest, ToggledPolygonPiecesKeepTheMassData) {
  SceneObject& o = scene().CreateObject("Cat");
  o.Add<RigidBody2D>(RigidBody2DDef{.mass = 2.0f, .gravityScale = 0.0f});
  auto& poly = o.Add<PolygonCollider2D>();
  // An L: more than one convex piece, centre of mass off the origin.
  poly.SetPaths({{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}});
  ASSERT_GT(poly.convexPieces().size(), 1u);
  Step(1);
  b2Body* body = o.Get<RigidBody2D>()->box2dBody();
  ASSERT_NE(body, nullptr);
  const float mass = body->GetMass();
  const b2Vec2 centre = body->GetLocalCenter();
  const float inertia = body->GetInertia();
  EXPECT_FLOAT_EQ(mass, 2.0f);
  EXPECT_GT(centre.x, 0.5f);
  for (int i = 0; i < 3; ++i) {
    poly.SetEnabled(false);
    Step(1);
    poly.SetEnabled(true);
    Step(1);
  }
  EXPECT_FLOAT_EQ(body->GetMass(), mass);
  EXPECT_FLOAT_EQ(body->GetLocalCenter().x, centre.x);
  EXPECT_FLOAT_EQ(body->GetLocalCenter().y, centre.y);
  EXPECT_FLOAT_EQ(body->GetInertia(), inertia);
}

TEST_F(PhysicsWorldTest, AFrozenXHoldsExactlyWhenPushedByAMovingKinematicBox) {
  Box("Floor", {0, -1}, {40, 1}, std::nullopt);
  SceneObject& cat = Box("Cat", {0.25f, 0}, {1, 1}, BodyType::Dynamic);
  Body(cat).SetConstraints(Constraints2D::FreezePositionX | Constraints2D::FreezeRotation);
  SceneObject& pusher = Box("Pusher", {3, 0}, {1, 1}, BodyType::Kinematic);
  Body(pusher).SetVelocity({-5, 0});
  Body(cat).SetVelocity({3, 0});  // a frozen axis ignores velocity too
  for (int i = 0; i < 60; ++i) {
    Step(1);
    ASSERT_EQ(cat.GetTransform().position().x, 0.25f) << "step " << i;
    ASSERT_EQ(Body(cat).velocity().x, 0.0f);
  }
  EXPECT_GE(Rec(cat).Count("collision", "Pusher"), 1);
  // Clearing the constraint frees the axis again.
  Body(cat).SetConstraints(Constraints2D::FreezeRotation);
  Body(cat).SetVelocity({2, 0});
  Step(5);
  EXPECT_GT(cat.GetTransform().position().x, 0.3f);
}

TEST_F(PhysicsWorldTest, FreezingFromACollisionCallbackHoldsXWhileTheBodyFalls) {
  // A body in the air is hit by an obstacle and, from the callback, frozen on
  // x with a lighter mass: it drops straight down onto the floor.
  Box("Floor", {0, -1}, {40, 1}, std::nullopt);
  SceneObject& cat = Box("Cat", {0, 2}, {1, 1}, BodyType::Dynamic);
  Body(cat).SetConstraints(Constraints2D::FreezeRotation);
  Body(cat).SetGravityScale(0.0f);
  SceneObject& obstacle = Box("Obstacle", {2, 2}, {1, 1}, BodyType::Kinematic);
  obstacle.SetTag("Obstacle");
  Body(obstacle).SetVelocity({-5, 0});
  float frozenX = 1e9f;
  Rec(cat).onCollision = [&](const Collision2D& c) {
    if (c.object->tag() != "Obstacle") return;
    RigidBody2D& rb = Body(cat);
    rb.SetMass(0.3f);
    rb.SetVelocity({0, 0});
    rb.SetConstraints(Constraints2D::FreezePositionX | Constraints2D::FreezeRotation);
    rb.SetGravityScale(1.0f);
    frozenX = cat.GetTransform().position().x;
  };
  Step(100);
  ASSERT_EQ(Rec(cat).Count("collision", "Obstacle"), 1);
  EXPECT_EQ(cat.GetTransform().position().x, frozenX);
  EXPECT_NEAR(cat.GetTransform().position().y, 0.0f, 0.03f);  // resting on the floor
  EXPECT_FLOAT_EQ(Body(cat).mass(), 0.3f);
}

TEST_F(PhysicsWorldTest, AFrozenAxisTakesTheNewValueWhenMovedByHand) {
  SceneObject& o = Box("Body", {1, 5}, {1, 1}, BodyType::Dynamic);
  Body(o).SetConstraints(Constraints2D::FreezePositionY);
  Step(10);
  EXPECT_EQ(o.GetTransform().position().y, 5.0f);
  o.GetTransform().SetPosition({1, 2, 0});
  Step(10);
  EXPECT_EQ(o.GetTransform().position().y, 2.0f);
}

TEST_F(PhysicsWorldTest, KinematicBodiesMoveAtTheirVelocityAndIgnoreGravity) {
  SceneObject& o = Box("Cloud", {7.5f, 2}, {1, 1}, BodyType::Kinematic);
  Body(o).SetVelocity({-3, 0});
  Step(50);
  EXPECT_NEAR(o.GetTransform().position().x, 7.5f - 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(o.GetTransform().position().y, 2.0f);
  Body(o).SetVelocity({0, 0});
  Step(5);
  EXPECT_NEAR(o.GetTransform().position().x, 4.5f, 1e-4f);
}

TEST_F(PhysicsWorldTest, AHiddenBodyStandsStill) {
  SceneObject& o = Box("Obstacle", {0, 0}, {1, 1}, BodyType::Kinematic);
  Body(o).SetVelocity({-5, 0});
  o.SetActive(false);
  Step(10);
  EXPECT_EQ(o.GetTransform().position().x, 0.0f);
  EXPECT_FALSE(Body(o).isSimulated());
}

// Taken out by hiding its object or disabling the body, moved meanwhile, and
// brought back either way: it goes on from where it was put, at its speed.
TEST_F(PhysicsWorldTest, ABodyBroughtBackGoesOnFromWhereItWasPut) {
  for (const bool byHiding : {true, false}) {
    SceneObject& o = Box("Obstacle", {0, 0}, {1, 1}, BodyType::Kinematic);
    Body(o).SetVelocity({-5, 0});
    Step(2);
    if (byHiding) {
      o.SetActive(false);
    } else {
      Body(o).SetEnabled(false);
    }
    Step(3);
    o.GetTransform().SetPosition({4, 1, 0});
    Step(3);
    EXPECT_FLOAT_EQ(o.GetTransform().position().x, 4.0f) << byHiding;
    if (byHiding) {
      o.SetActive(true);
    } else {
      Body(o).SetEnabled(true);
    }
    Step(2);
    EXPECT_NEAR(o.GetTransform().position().x, 3.8f, 1e-5f) << byHiding;
    EXPECT_NEAR(o.GetTransform().position().y, 1.0f, 1e-6f) << byHiding;
    EXPECT_TRUE(Body(o).isSimulated()) << byHiding;
    EXPECT_TRUE(world().OverlapPoint({3.8f, 1.0f}) == o.Get<BoxCollider2D>()) << byHiding;
    o.Destroy();
    Step(1);
  }
}

// ---- queries ----------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, OverlapPointFindsTheFrontMostEnabledCollider) {
  SceneObject& back = Box("Back", {0, 0}, {4, 4}, std::nullopt, true);
  back.SetTag("PurrArea");
  SceneObject& front = Box("Front", {0, 0}, {1, 1}, BodyType::Kinematic);
  front.GetTransform().SetPosition({0, 0, -1});  // nearer the camera
  EXPECT_EQ(OverlapPoint(scene(), {0, 0}), front.Get<BoxCollider2D>());
  EXPECT_EQ(OverlapPoint(scene(), {1.5f, 1.5f}), back.Get<BoxCollider2D>());
  EXPECT_EQ(OverlapPoint(scene(), {3, 3}), nullptr);
  front.Get<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(OverlapPoint(scene(), {0, 0}), back.Get<BoxCollider2D>());
  // Moved by hand this frame, before any step: the query sees the new place.
  back.GetTransform().SetPosition({10, 0, 0});
  EXPECT_EQ(OverlapPoint(scene(), {0, 0}), nullptr);
  EXPECT_TRUE(back.Get<BoxCollider2D>()->OverlapPoint({10.5f, 0}));
}

TEST(PhysicsWorldQuery, ASceneWithoutPhysicsFindsNothing) {
  EngineContext ctx;
  Scene scene(ctx, "Empty", 0);
  EXPECT_EQ(OverlapPoint(scene, {0, 0}), nullptr);
  EXPECT_EQ(scene.FindSystem<PhysicsWorld>(), nullptr);
}

// ---- sprite colliders -------------------------------------------------------------------

TEST_F(PhysicsWorldTest, SpriteOutlinesAreComputedOncePerSprite) {
  Sprite disc;
  disc.name = "Disc";
  disc.width = disc.height = 64;
  disc.pixelsPerUnit = 64.0f;
  disc.alpha.resize(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      disc.alpha[static_cast<std::size_t>(y * 64 + x)] = std::hypot(x + 0.5 - 32, y + 0.5 - 32) < 30 ? 255 : 0;
    }
  }
  Box("Floor", {0, -1}, {20, 1}, std::nullopt);
  SceneObject& a = scene().CreateObject("A");
  a.Add<RigidBody2D>();
  auto& pa = a.Add<PolygonCollider2D>();
  pa.SetFromSprite(disc);
  SceneObject& b = scene().CreateObject("B");
  b.GetTransform().SetPosition({3, 0, 0});
  auto& pb = b.Add<PolygonCollider2D>();
  pb.SetFromSprite(disc);
  pb.SetIsTrigger(true);
  EXPECT_EQ(world().shapesComputed(), 1u);
  EXPECT_EQ(&pa.convexPieces(), &pb.convexPieces());
  EXPECT_EQ(pa.sourceSprite(), &disc);

  Step(100);
  // The disc (radius 30/64 units) rests on the floor's top at -0.5.
  EXPECT_NEAR(a.GetTransform().position().y, -0.5f + 30.0f / 64.0f, 0.04f);
  EXPECT_TRUE(pb.OverlapPoint({3, 0}));

  // A changed mask at the same address is traced again.
  disc.alpha.assign(disc.alpha.size(), 255);
  pb.SetFromSprite(disc);
  EXPECT_EQ(world().shapesComputed(), 2u);
}

}  // namespace
