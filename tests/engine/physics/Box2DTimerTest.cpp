// Box2D's step timers are the program's no-op ones (PhysicsWorld.cpp), for
// Box2D's own calls as well: the library's profile stays zero.
#include <box2d/box2d.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

#if defined(__linux__)
TEST(Box2DTimerTest, TheLibrarysOwnStepTimersAreTheProgramsNoOps) {
  // The definition every caller, the library included, is bound to.
  void* constructor = dlsym(RTLD_DEFAULT, "_ZN7b2TimerC1Ev");
  ASSERT_NE(constructor, nullptr);
  Dl_info bound{};
  ASSERT_NE(dladdr(constructor, &bound), 0);
  Dl_info self{};
  static const int marker = 0;
  ASSERT_NE(dladdr(&marker, &self), 0);
  EXPECT_EQ(bound.dli_fbase, self.dli_fbase) << "b2Timer resolves to " << bound.dli_fname;

  // A world busy enough that a real timer would read more than its 1 µs
  // resolution: 300 boxes falling into one pile.
  b2World world({0.0f, -10.0f});
  b2BodyDef ground;
  b2PolygonShape floor;
  floor.SetAsBox(50.0f, 1.0f);
  world.CreateBody(&ground)->CreateFixture(&floor, 0.0f);
  b2PolygonShape box;
  box.SetAsBox(0.5f, 0.5f);
  for (int i = 0; i < 300; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(static_cast<float>(i % 10) * 0.9f, 2.0f + static_cast<float>(i / 10) * 0.9f);
    world.CreateBody(&def)->CreateFixture(&box, 1.0f);
  }
  for (int i = 0; i < 10; ++i) world.Step(1.0f / 50.0f, 8, 3);
  const b2Profile& p = world.GetProfile();
  EXPECT_EQ(p.step, 0.0f);
  EXPECT_EQ(p.collide, 0.0f);
  EXPECT_EQ(p.solve, 0.0f);
  EXPECT_EQ(p.solveVelocity, 0.0f);
  EXPECT_EQ(p.broadphase, 0.0f);
}
#endif

}  // namespace
