// Costs of the physics layer: one fixed step of a runner-like world, and the
// one-off outline trace of a sprite.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/physics/SpriteShape.h"
#include "engine/render/Assets.h"
#include "engine/render/Sprite.h"
#include "game/Config.h"

namespace {

using namespace engine;

// One dynamic cat on a kinematic ground, fifteen kinematic obstacles and
// nine kinematic treat triggers scrolling at -5 units/s, and the static
// play-area boundary trigger. Objects that scroll off the left are placed
// again on the right, as the pools do.
void BM_RunnerWorldStep(benchmark::State& state) {
  EngineContext ctx;
  Scene scene(ctx, "Bench", 0);
  PhysicsWorld& world = scene.System<PhysicsWorld>();

  SceneObject& ground = scene.CreateObject("Ground");
  ground.GetTransform().SetPosition({0, -2.5f, 0});
  ground.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic});
  ground.Add<BoxCollider2D>(Vec2{40, 1});

  SceneObject& cat = scene.CreateObject("Cat");
  cat.GetTransform().SetPosition({-4, -1.5f, 0});
  cat.Add<RigidBody2D>(RigidBody2DDef{.constraints = Constraints2D::FreezeRotation});
  cat.Add<BoxCollider2D>(Vec2{1, 1});

  SceneObject& boundary = scene.CreateObject("Boundary");
  boundary.Add<BoxCollider2D>(Vec2{18, 12}).SetIsTrigger(true);

  std::vector<SceneObject*> scrolling;
  for (int i = 0; i < 15; ++i) {
    SceneObject& o = scene.CreateObject("Obstacle");
    o.GetTransform().SetPosition({-8.0f + 2.0f * static_cast<float>(i), -1.5f + 0.3f * static_cast<float>(i % 3), 0});
    o.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic, .velocity = {-5, 0}});
    o.Add<BoxCollider2D>(Vec2{1.2f, 0.8f});
    scrolling.push_back(&o);
  }
  for (int i = 0; i < 9; ++i) {
    SceneObject& o = scene.CreateObject("Treat");
    o.GetTransform().SetPosition({-7.0f + 3.3f * static_cast<float>(i), -0.5f + 0.4f * static_cast<float>(i % 4), 0});
    o.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic, .velocity = {-5, 0}});
    o.Add<CircleCollider2D>(0.3f).SetIsTrigger(true);
    scrolling.push_back(&o);
  }
  for (int i = 0; i < 50; ++i) world.FixedStep(Time::kFixedDeltaTime);  // settle the cat

  for (auto _ : state) {
    for (SceneObject* o : scrolling) {
      Transform& t = o->GetTransform();
      if (t.position().x < -9.0f) t.Translate({30, 0, 0});
    }
    world.FixedStep(Time::kFixedDeltaTime);
  }
  state.counters["overlaps"] = static_cast<double>(world.overlapCount());
}
BENCHMARK(BM_RunnerWorldStep)->Unit(benchmark::kMicrosecond);

// A width×height silhouette with a ragged edge, as the cat's 308×205 frames
// have (their outlines split into 13 to 31 convex pieces); `phase` varies it.
Sprite RaggedSprite(const char* name, int width, int height, double phase) {
  Sprite sprite;
  sprite.name = name;
  sprite.width = width;
  sprite.height = height;
  sprite.pixelsPerUnit = 128.0f;
  sprite.alpha.resize(static_cast<std::size_t>(width * height));
  const double cx = width / 2.0, cy = height / 2.0, stretch = static_cast<double>(width) / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x - cx) / stretch, dy = y - cy;
      const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
      const double edge = 0.8 * cy + 0.12 * cy * std::sin(3 * a + phase) + 0.06 * cy * std::cos(11 * a - phase) +
                          0.03 * cy * std::sin(23 * a);
      sprite.alpha[static_cast<std::size_t>(y * width + x)] = r < edge ? 255 : 0;
    }
  }
  return sprite;
}

// The run's ground: three kinematic tiles scrolling left under the cat.
std::vector<SceneObject*> AddScrollingGround(Scene& scene) {
  std::vector<SceneObject*> scrolling;
  for (int i = 0; i < 3; ++i) {
    SceneObject& tile = scene.CreateObject("Ground");
    tile.GetTransform().SetPosition({16.0f * static_cast<float>(i), -2.6f, 0});
    tile.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic, .velocity = {-5, 0}});
    tile.Add<BoxCollider2D>(Vec2{16, 2.5f}).SetFriction(0.0f);
    scrolling.push_back(&tile);
  }
  return scrolling;
}

// The run world as the cat sees it: three scrolling kinematic ground tiles,
// the cat with six sprite-traced frame colliders of which one is in force and
// the next one takes over every tenth step (the run animation) and which
// jumps every 50 steps, kinematic polygon obstacles and treat triggers
// scrolling past, and the play-area boundary trigger.
void BM_CatFramesWorldStep(benchmark::State& state) {
  EngineContext ctx;
  Scene scene(ctx, "Bench", 0);
  PhysicsWorld& world = scene.System<PhysicsWorld>();

  std::vector<SceneObject*> scrolling = AddScrollingGround(scene);

  std::vector<Sprite> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(RaggedSprite("CatFrame", 308, 205, 0.4 * i));
  SceneObject& cat = scene.CreateObject("Cat");
  cat.GetTransform().SetPosition({-4, -0.5f, 0});
  cat.Add<RigidBody2D>(RigidBody2DDef{.gravityScale = 0.65f, .constraints = Constraints2D::FreezeRotation});
  std::vector<PolygonCollider2D*> frameColliders;
  for (const Sprite& frame : frames) {
    auto& poly = cat.Add<PolygonCollider2D>();
    poly.SetFromSprite(frame);
    poly.SetFriction(0.0f);
    poly.SetEnabled(frameColliders.empty());
    frameColliders.push_back(&poly);
  }

  SceneObject& boundary = scene.CreateObject("PlayArea");
  boundary.GetTransform().SetPosition({0.5f, 1, 0});
  boundary.Add<BoxCollider2D>(Vec2{19, 14}).SetIsTrigger(true);

  const Sprite obstacleSprite = RaggedSprite("Obstacle", 96, 128, 1.0);
  for (int i = 0; i < 3; ++i) {
    SceneObject& o = scene.CreateObject("Obstacle");
    o.GetTransform().SetPosition({-2.0f + 6.0f * static_cast<float>(i), 1.8f, 0});  // passing over the cat
    o.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic, .velocity = {-5, 0}});
    o.Add<PolygonCollider2D>().SetFromSprite(obstacleSprite);
    o.CreateChild("ScoreZone").Add<BoxCollider2D>(Vec2{0.3f, 16}).SetIsTrigger(true);
    scrolling.push_back(&o);
  }
  for (int i = 0; i < 6; ++i) {
    SceneObject& o = scene.CreateObject("Treat");
    o.GetTransform().SetPosition({-6.0f + 3.0f * static_cast<float>(i), 1.5f, 0});
    o.Add<RigidBody2D>(RigidBody2DDef{.bodyType = BodyType::Kinematic, .velocity = {-5, 0}});
    o.Add<CircleCollider2D>(0.22f).SetIsTrigger(true);
    scrolling.push_back(&o);
  }
  for (int i = 0; i < 50; ++i) world.FixedStep(Time::kFixedDeltaTime);  // settle the cat

  std::size_t step = 0;
  std::size_t frame = 0;
  RigidBody2D& catBody = *cat.Get<RigidBody2D>();
  for (auto _ : state) {
    if (step % 50 == 0) catBody.AddForce({0, 250});  // the game's jump
    for (SceneObject* o : scrolling) {
      Transform& t = o->GetTransform();
      if (t.position().x < -16.0f) t.Translate({48, 0, 0});
    }
    if (++step % 10 == 0) {
      frameColliders[frame]->SetEnabled(false);
      frame = (frame + 1) % frameColliders.size();
      frameColliders[frame]->SetEnabled(true);
    }
    world.FixedStep(Time::kFixedDeltaTime);
  }
  state.counters["catPieces"] = static_cast<double>(frameColliders[0]->convexPieces().size());
  state.counters["overlaps"] = static_cast<double>(world.overlapCount());
}
BENCHMARK(BM_CatFramesWorldStep)->Unit(benchmark::kMicrosecond);

// The cat's frame switch on the game's own art: the run world's three
// scrolling kinematic ground tiles and play-area trigger, the cat resting on
// the ground with the six listed frames' colliders. Arg bit 0: the collider
// in force changes between the two run frames every step (a switch costs
// the difference to no switch); bit 1: the caches are flushed before every
// step, as the rest of a frame's work leaves them in the game.
void BM_CatFrameSwitchStep(benchmark::State& state) {
  Assets assets;
  if (!assets.Load(game::config::kBuildAssetDir, nullptr)) {
    state.SkipWithError("no game assets (build the lunadrift_assets target)");
    return;
  }
  EngineContext ctx;
  ctx.assets = &assets;
  Scene scene(ctx, "Bench", 0);
  PhysicsWorld& world = scene.System<PhysicsWorld>();
  std::vector<SceneObject*> scrolling = AddScrollingGround(scene);
  SceneObject& boundary = scene.CreateObject("PlayArea");
  boundary.GetTransform().SetPosition({0.5f, 1, 0});
  boundary.Add<BoxCollider2D>(Vec2{19, 14}).SetIsTrigger(true);
  SceneObject& cat = scene.CreateObject("Cat");
  cat.GetTransform().SetPosition({-4, -1.35f, 0});
  cat.Add<RigidBody2D>(RigidBody2DDef{.gravityScale = 0.65f, .constraints = Constraints2D::FreezeRotation});
  std::vector<PolygonCollider2D*> frames;
  for (const char* name : {"CatSprites_NoEar_0", "CatSprites_NoEar_1", "CatDuckingSprites_NoEar_0", "CatSprites_NoEar_10",
                           "CatPieces_3", "CatPieces_2"}) {
    const Sprite* sprite = assets.GetSprite(name);
    if (!sprite) {
      state.SkipWithError("a cat frame is missing");
      return;
    }
    auto& poly = cat.Add<PolygonCollider2D>();
    poly.SetFromSprite(*sprite);
    poly.SetFriction(0.0f);
    poly.SetEnabled(frames.empty());
    frames.push_back(&poly);
  }
  for (int i = 0; i < 50; ++i) world.FixedStep(Time::kFixedDeltaTime);  // settle the cat
  const bool switching = (state.range(0) & 1) != 0;
  const bool cold = (state.range(0) & 2) != 0;
  std::vector<std::uint8_t> evict(cold ? 24u << 20 : 0);
  std::size_t frame = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      for (std::size_t i = 0; i < evict.size(); i += 64) evict[i] = static_cast<std::uint8_t>(evict[i] + 1);
      benchmark::DoNotOptimize(evict.data());
      state.ResumeTiming();
    }
    for (SceneObject* o : scrolling) {
      Transform& t = o->GetTransform();
      if (t.position().x < -16.0f) t.Translate({48, 0, 0});
    }
    if (switching) {
      frames[frame]->SetEnabled(false);
      frame ^= 1u;
      frames[frame]->SetEnabled(true);
    }
    world.FixedStep(Time::kFixedDeltaTime);
  }
  state.counters["pieces0"] = static_cast<double>(frames[0]->convexPieces().size());
  state.counters["pieces1"] = static_cast<double>(frames[1]->convexPieces().size());
}
BENCHMARK(BM_CatFrameSwitchStep)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Tracing, simplifying and splitting a 256×256 cat-sized silhouette; done once
// per sprite, when its collider is first needed.
void BM_SpriteOutline256(benchmark::State& state) {
  Sprite sprite;
  sprite.name = "Blob";
  sprite.width = sprite.height = 256;
  sprite.pixelsPerUnit = 128.0f;
  sprite.alpha.resize(256 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double dx = x - 128.0, dy = y - 128.0;
      const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
      sprite.alpha[static_cast<std::size_t>(y * 256 + x)] = r < 80 + 30 * std::sin(3 * a) + 10 * std::cos(7 * a) ? 255 : 0;
    }
  }
  std::size_t pieces = 0;
  for (auto _ : state) {
    auto shape = SpriteShape::FromSprite(sprite);
    pieces = shape ? shape->pieces.size() : 0;
    benchmark::DoNotOptimize(shape);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_SpriteOutline256)->Unit(benchmark::kMillisecond);

}  // namespace
