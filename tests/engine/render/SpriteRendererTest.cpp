// Renderer bounds in world units through pivot, flips, scale, rotation and parents.
#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"

namespace {

using engine::Rect;
using engine::Vec2;
using engine::Vec3;

// The sprite has no texture: bounds come from its size in pixels, its pivot and the transform
// alone.
engine::Sprite MakeSprite(Vec2 pivot) {
  engine::Sprite s;
  s.name = "Box";
  s.width = 128;  // 1 x 0.5 world units at 128 px per unit
  s.height = 64;
  s.pivot = pivot;
  return s;
}

// The tolerance absorbs float rounding, mainly from the sine and cosine in the rotated cases.
void ExpectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.w, want.w, 1e-4f);
  EXPECT_NEAR(got.h, want.h, 1e-4f);
}

// One placement of the 1 x 0.5 unit sprite and the box it should cover. The pivot is a fraction of
// the sprite's size, with (0, 0) at the bottom left.
struct BoundsCase {
  const char* what;
  Vec2 pivot;
  Vec3 position;
  float rotationZ;
  Vec2 scale;
  bool flipX;
  bool flipY;
  // x and y are the lowest corner with y pointing up. Centred at (2, 3), the box starts at (2 -
  // 0.5, 3 - 0.25) = (1.5, 2.75).
  Rect expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.what; }

class SpriteRendererBounds : public ::testing::TestWithParam<BoundsCase> {};

// Applies the case to a single object without a parent, so local and world values are the same.
TEST_P(SpriteRendererBounds, CoverTheSpriteAsDrawn) {
  const BoundsCase& c = GetParam();
  engine::EngineContext ctx;
  engine::Scene scene(ctx, "Bounds", 0);
  const engine::Sprite sprite = MakeSprite(c.pivot);
  engine::SceneObject& o = scene.CreateObject("O");
  o.GetTransform().SetLocalPosition(c.position);
  o.GetTransform().SetLocalEulerAngles({0, 0, c.rotationZ});
  o.GetTransform().SetLocalScale(c.scale);
  auto& sr = o.Add<engine::SpriteRenderer>(&sprite);
  sr.flipX = c.flipX;
  sr.flipY = c.flipY;
  ExpectRect(sr.bounds(), c.expected);
  EXPECT_EQ(sr.spriteName(), "Box");
}

// Two cases worked through: a quarter turn about the corner maps x 0..1, y 0..0.5 to x -0.5..0, y
// 0..1, and the position (1, 1) moves that to x 0.5..1, y 1..2. For the eighth turn, half the
// width is (0.5 + 0.25) * 0.70711 = 0.53033, and the same holds for the height.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteRendererBounds,
    ::testing::Values(
        BoundsCase{"centred", {0.5f, 0.5f}, {2, 3, 0}, 0, {1, 1}, false, false, {1.5f, 2.75f, 1.0f, 0.5f}},
        BoundsCase{"bottom-left pivot", {0, 0}, {0, 0, 0}, 0, {1, 1}, false, false, {0, 0, 1.0f, 0.5f}},
        BoundsCase{"flipX mirrors about the pivot", {0, 0}, {0, 0, 0}, 0, {1, 1}, true, false, {-1.0f, 0, 1.0f, 0.5f}},
        BoundsCase{"flipY mirrors about the pivot", {0.25f, 0.0f}, {0, 0, 0}, 0, {1, 1}, false, true,
                   {-0.25f, -0.5f, 1.0f, 0.5f}},
        BoundsCase{"scaled", {0.5f, 0.5f}, {0, 0, 0}, 0, {2, 3}, false, false, {-1.0f, -0.75f, 2.0f, 1.5f}},
        BoundsCase{"negative scale", {0, 0}, {0, 0, 0}, 0, {-1, 1}, false, false, {-1.0f, 0, 1.0f, 0.5f}},
        BoundsCase{"quarter turn, centred", {0.5f, 0.5f}, {0, 0, 0}, 90, {1, 1}, false, false,
                   {-0.25f, -0.5f, 0.5f, 1.0f}},
        BoundsCase{"quarter turn about a corner", {0, 0}, {1, 1, 0}, 90, {1, 1}, false, false,
                   {0.5f, 1.0f, 0.5f, 1.0f}},
        BoundsCase{"eighth turn grows the box", {0.5f, 0.5f}, {0, 0, 0}, 45, {1, 1}, false, false,
                   {-0.53033f, -0.53033f, 1.06066f, 1.06066f}}),
    [](const ::testing::TestParamInfo<BoundsCase>& param) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique within the suite. "quarter turn, centred" becomes quarter_turn__centred.
      std::string name = param.param.what;
      for (char& ch : name) {
        // The cast is needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The child's offset is scaled by the parent: 1 + 2 * 1 = 3, so its centre is at (3, 1). Its size
// doubles to 2 x 1, which puts the lowest corner at (2, 0.5).
TEST(SpriteRendererTest, BoundsFollowTheParentTransform) {
  engine::EngineContext ctx;
  engine::Scene scene(ctx, "Bounds", 0);
  const engine::Sprite sprite = MakeSprite({0.5f, 0.5f});
  engine::SceneObject& parent = scene.CreateObject("Parent");
  parent.GetTransform().SetLocalPosition({1, 1, 0});
  parent.GetTransform().SetLocalScale({2, 2});
  engine::SceneObject& child = parent.CreateChild("Child");
  child.GetTransform().SetLocalPosition({1, 0, 0});
  auto& sr = child.Add<engine::SpriteRenderer>(&sprite);
  ExpectRect(sr.bounds(), {2.0f, 0.5f, 2.0f, 1.0f});
}

// A renderer without a sprite must still answer: a box of no size at the object's position, an
// empty name and not visible.
TEST(SpriteRendererTest, WithoutASpriteBoundsAreAnEmptyBoxAtThePosition) {
  engine::EngineContext ctx;
  engine::Scene scene(ctx, "Bounds", 0);
  engine::SceneObject& o = scene.CreateObject("O");
  o.GetTransform().SetLocalPosition({3, -2, 0});
  auto& sr = o.Add<engine::SpriteRenderer>();
  ExpectRect(sr.bounds(), {3, -2, 0, 0});
  EXPECT_EQ(sr.spriteName(), "");
  EXPECT_FALSE(sr.visible());
}

}  // namespace
