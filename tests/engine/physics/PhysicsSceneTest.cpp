// Physics inside the app's frame loop: fixed steps on game time, and
// callbacks that move and hide objects the way the game's pickups do.
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody2D.h"
#include "tests/support/SceneFixture.h"

namespace {

using namespace engine;

// Jumps 1 unit up on every step it still overlaps something, like a treat
// that keeps moving until it is clear of an obstacle.
class MoveWhileOverlapping final : public Component {
 public:
  int enters = 0, stays = 0, exits = 0;
  void OnTriggerEnter(Collider2D& other) override {
    if (other.Object().name() != "Obstacle") return;
    ++enters;
    Hop();
  }
  void OnTriggerStay(Collider2D& other) override {
    if (other.Object().name() != "Obstacle") return;
    ++stays;
    Hop();
  }
  void OnTriggerExit(Collider2D& other) override {
    if (other.Object().name() == "Obstacle") ++exits;
  }

 private:
  void Hop() {
    // Hidden and shown again around the move, as the pickups do.
    Object().SetActive(false);
    Object().GetTransform().Translate({0, 1, 0});
    Object().SetActive(true);
  }
};

// Counts exits into a tally that outlives the scene.
class CountExits final : public Component {
 public:
  explicit CountExits(int* tally) : tally_(tally) {}
  void OnTriggerExit(Collider2D&) override { ++*tally_; }

 private:
  int* tally_;
};

class PhysicsSceneTest : public testsupport::SceneFixture {};

TEST_F(PhysicsSceneTest, NoStepsRunAtTimeScaleZero) {
  Build("PhysicsTimeScale", [](Scene& s) {
    SceneObject& o = s.CreateObject("Falling");
    o.Add<RigidBody2D>();
    o.Add<BoxCollider2D>();
  });
  Step(6);  // 0.1 s: five steps of 0.02 s
  PhysicsWorld& world = scene().System<PhysicsWorld>();
  EXPECT_EQ(world.stepCount(), 5u);
  SceneObject* falling = Find("Falling");
  ASSERT_NE(falling, nullptr);
  const float y = falling->GetTransform().position().y;
  EXPECT_LT(y, 0.0f);

  ctx().time.SetTimeScale(0.0f);
  Step(60);
  EXPECT_EQ(world.stepCount(), 5u);
  EXPECT_EQ(falling->GetTransform().position().y, y);

  ctx().time.SetTimeScale(1.0f);
  Step(3);
  EXPECT_GT(world.stepCount(), 5u);
  EXPECT_LT(falling->GetTransform().position().y, y);
}

TEST_F(PhysicsSceneTest, ATriggerMovedFromItsOwnCallbacksEndsClearWithOneExit) {
  int boundaryExits = 0;
  Build("PhysicsHop", [&boundaryExits](Scene& s) {
    // Hiding and showing the treat within one callback must not read as
    // leaving the play area (whose exit would hide it for good).
    SceneObject& boundary = s.CreateObject("Boundary");
    boundary.Add<BoxCollider2D>(Vec2{20, 20}).SetIsTrigger(true);
    boundary.Add<CountExits>(&boundaryExits);
    SceneObject& obstacle = s.CreateObject("Obstacle");
    obstacle.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
    obstacle.Add<BoxCollider2D>(Vec2{1, 3});  // spans y -1.5..1.5
    SceneObject& treat = s.CreateObject("Treat");
    treat.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
    treat.Add<BoxCollider2D>(Vec2{0.5f, 0.5f}).SetIsTrigger(true);
    treat.Add<MoveWhileOverlapping>();
  });
  Step(30);
  SceneObject* treat = Find("Treat");
  ASSERT_NE(treat, nullptr);
  auto* mover = treat->Get<MoveWhileOverlapping>();
  // Overlapping at y = 0 and 1, clear from 2 on (the obstacle's top is 1.5,
  // the treat's bottom then 1.75).
  EXPECT_EQ(mover->enters, 1);
  EXPECT_EQ(mover->stays, 1);
  EXPECT_EQ(mover->exits, 1);
  EXPECT_FLOAT_EQ(treat->GetTransform().position().y, 2.0f);
  EXPECT_EQ(boundaryExits, 0);
  EXPECT_EQ(scene().System<PhysicsWorld>().overlapCount(), 2u);  // both still inside the boundary
}

TEST_F(PhysicsSceneTest, ASceneReloadTearsOverlapsDownWithoutCallbacks) {
  int exits = 0;
  Build("PhysicsReload", [&exits](Scene& s) {
    SceneObject& area = s.CreateObject("Area");
    area.Add<BoxCollider2D>(Vec2{4, 4}).SetIsTrigger(true);
    area.Add<CountExits>(&exits);
    SceneObject& body = s.CreateObject("Body");
    body.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
    body.Add<BoxCollider2D>();
    body.Add<CountExits>(&exits);
  });
  Step(3);
  ASSERT_EQ(scene().System<PhysicsWorld>().overlapCount(), 1u);
  Load("PhysicsReload");
  EXPECT_EQ(exits, 0);
  Step(3);
  EXPECT_EQ(scene().System<PhysicsWorld>().overlapCount(), 1u);
  EXPECT_EQ(exits, 0);
}

}  // namespace
