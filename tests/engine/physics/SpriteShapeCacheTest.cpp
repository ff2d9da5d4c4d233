// The app-wide outline cache: one trace per sprite for every scene of an
// engine context, and a fresh trace whenever anything the shape is made from
// changed since.
#include "engine/physics/SpriteShapeCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/Sprite.h"

namespace {

using namespace engine;

// A 32×16 sprite whose left half is solid.
Sprite HalfSolid() {
  // The pivot is left at its default, and the expected edges below rely on that being the
  // horizontal centre: 32 px at 16 px per unit is 2 units wide, so the solid half starts at x =
  // -1.
  Sprite s;
  s.name = "Half";
  s.width = 32;
  s.height = 16;
  s.pixelsPerUnit = 16.0f;
  s.alpha.assign(32 * 16, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) s.alpha[static_cast<std::size_t>(y * 32 + x)] = 255;
  }
  return s;
}

// With no pieces this returns 1e9, so an empty shape fails the edge comparison instead of slipping
// through.
float MinX(const SpriteShape& shape) {
  float m = 1e9f;
  for (const auto& piece : shape.pieces) {
    for (const Vec2& p : piece) m = std::min(m, p.x);
  }
  return m;
}

TEST(SpriteShapeCache, ASceneLoadedAgainReusesTheOutline) {
  EngineContext ctx;
  const Sprite sprite = HalfSolid();
  const std::vector<std::vector<Vec2>>* first = nullptr;
  for (int load = 0; load < 2; ++load) {
    // The scene and its physics world die at the end of the pass while ctx lives on. The address
    // in first therefore stays meaningful in the second pass only because the context's cache
    // keeps the shape alive.
    Scene scene(ctx, "Run", 0);
    auto& poly = scene.CreateObject("Cat").Add<PolygonCollider2D>();
    poly.SetFromSprite(sprite);
    ASSERT_FALSE(poly.convexPieces().empty());
    EXPECT_EQ(scene.System<PhysicsWorld>().shapesComputed(), load == 0 ? 1u : 0u);
    if (!first) first = &poly.convexPieces();
    EXPECT_EQ(&poly.convexPieces(), first) << "the same shape object, shared";
  }
  EXPECT_EQ(ctx.Shared<SpriteShapeCache>().tracedCount(), 1u);
}

TEST(SpriteShapeCache, AnyChangeToTheSpriteTracesItAgain) {
  // The edges follow from the sprite's numbers: at 32 px per unit it is 1 unit wide, so its left
  // edge sits at -0.5, and a solid right half starts at the centre, 0.
  struct Case {
    const char* name;
    std::function<void(Sprite&)> change;
    float expectedMinX;  // left edge of the shape, in units from the pivot
  };
  const Case cases[] = {
      {"nothing", [](Sprite&) {}, -1.0f},
      {"mask_in_place", [](Sprite& s) { s.alpha.assign(s.alpha.size(), 255); }, -1.0f},
      {"mask_moved", [](Sprite& s) {
         for (std::size_t i = 0; i < s.alpha.size(); ++i) s.alpha[i] = (i % 32) >= 16 ? 255 : 0;
       }, 0.0f},
      {"pivot", [](Sprite& s) { s.pivot = {0.0f, 0.5f}; }, 0.0f},
      {"pixels_per_unit", [](Sprite& s) { s.pixelsPerUnit = 32.0f; }, -0.5f},
  };
  for (const Case& c : cases) {
    // A new cache per case keeps one case's entry from answering the next.
    SpriteShapeCache cache;
    Sprite sprite = HalfSolid();
    bool traced = false;
    std::shared_ptr<const SpriteShape> before = cache.Get(sprite, &traced);
    ASSERT_TRUE(before && traced) << c.name;
    c.change(sprite);
    // Holding before keeps the old shape allocated, so a new one cannot land at its address and
    // look equal.
    std::shared_ptr<const SpriteShape> after = cache.Get(sprite, &traced);
    ASSERT_TRUE(after) << c.name;
    // Wrapping the name in std::string compares the text, where two const char* would compare
    // addresses.
    const bool changed = std::string(c.name) != "nothing";
    EXPECT_EQ(traced, changed) << c.name;
    EXPECT_EQ(after == before, !changed) << c.name;
    EXPECT_NEAR(MinX(*after), c.expectedMinX, 0.1f) << c.name;
    // The new trace replaces the sprite's old entry, so repeated edits do not grow the cache.
    EXPECT_EQ(cache.size(), 1u) << c.name;
  }
}

}  // namespace
