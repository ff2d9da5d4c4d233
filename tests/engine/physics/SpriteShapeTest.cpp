// Outline tracing, simplification and convex decomposition of sprite masks.
#include "engine/physics/SpriteShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/physics/Geometry2D.h"
#include "engine/render/Sprite.h"

namespace {

using engine::Sprite;
using engine::SpriteShape;
using engine::Vec2;
namespace g2 = engine::geometry2d;

// A sprite whose alpha is 255 where solid(x, y) holds; x from the left, y
// from the top row, as sprites store it.
Sprite MaskSprite(int w, int h, const std::function<bool(int, int)>& solid, float ppu = 100.0f) {
  Sprite s;
  s.name = "mask";
  s.width = w;
  s.height = h;
  s.pixelsPerUnit = ppu;
  s.alpha.resize(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s.alpha[static_cast<std::size_t>(y * w + x)] = solid(x, y) ? 255 : 0;
  }
  return s;
}

// Counts pixels above 127, the same cut the tracer makes, and divides by pixels per unit squared
// to get square units. A 20×10 block at 100 px per unit gives 200 / 10000 = 0.02.
double SolidArea(const Sprite& s) {
  double n = 0;
  for (auto a : s.alpha) n += a > 127 ? 1 : 0;
  return n / (static_cast<double>(s.pixelsPerUnit) * s.pixelsPerUnit);
}

// Every piece Box2D would take: convex, counter-clockwise, 3..8 corners.
void ExpectBox2DPieces(const SpriteShape& shape) {
  // A fatal assertion in a helper returns from the helper alone; the calling test still runs its
  // remaining checks.
  ASSERT_FALSE(shape.pieces.empty());
  for (const auto& piece : shape.pieces) {
    EXPECT_GE(piece.size(), 3u);
    EXPECT_LE(piece.size(), 8u);
    EXPECT_TRUE(g2::IsConvex(piece));
    // Positive signed area means counter-clockwise with y up, so this checks the winding and also
    // rules out zero-area slivers.
    EXPECT_GT(g2::SignedArea(piece), 0.0f);
  }
}

// These small masks (tens of pixels) check the tracing itself, at a finer
// tolerance than the default meant for the game's 128-px-per-unit sprites.
const engine::SpriteShapeOptions kFine{.tolerancePx = 1.5f};

struct MaskCase {
  const char* name;
  int w, h;
  std::function<bool(int, int)> solid;
};

class SpriteShapeMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SpriteShapeMasks, PiecesAreConvexSmallAndCoverTheOpaqueArea) {
  const MaskCase& c = GetParam();
  const Sprite sprite = MaskSprite(c.w, c.h, c.solid);
  const auto shape = SpriteShape::FromSprite(sprite, kFine);
  // This must stop the test before the optional is dereferenced below.
  ASSERT_TRUE(shape.has_value());
  ExpectBox2DPieces(*shape);
  const double solid = SolidArea(sprite);
  // The allowance scales with the mask. The disc of radius 40 px covers about 5027 px, or 0.50
  // square units, so its pieces may be off by about 0.025.
  EXPECT_NEAR(shape->Area(), solid, 0.05 * solid) << c.name;
  for (const auto& outline : shape->outlines) EXPECT_TRUE(g2::IsSimple(outline)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SpriteShapeMasks,
    ::testing::Values(
        MaskCase{"disc", 100, 100, [](int x, int y) { return std::hypot(x + 0.5 - 50, y + 0.5 - 50) < 40; }},
        MaskCase{"L", 80, 80, [](int x, int y) { return (x >= 10 && x < 30 && y >= 10 && y < 70) ||
                                                        (x >= 10 && x < 70 && y >= 50 && y < 70); }},
        MaskCase{"two blobs", 120, 60,
                 [](int x, int y) {
                   // The blobs reach x = 50 and start again at x = 65, so the mask has two
                   // separate regions and the shape must cover both to meet the area check.
                   return std::hypot(x - 30, y - 30) < 20 || std::hypot(x - 90, y - 30) < 25;
                 }},
        MaskCase{"star", 120, 120, [](int x, int y) {
          const double dx = x - 60, dy = y - 60;
          const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
          // The radius swings between 8 and 52 px in five lobes, which stays inside the 120 px
          // mask. The deep notches between the lobes make the outline concave, so it has to be
          // split.
          return r < 30 + 22 * std::cos(5 * a);
        }}),
    [](const ::testing::TestParamInfo<MaskCase>& p) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so "two blobs"
      // becomes "two_blobs".
      std::string n = p.param.name;
      for (char& ch : n) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

TEST(SpriteShape, TheDefaultToleranceKeepsASpriteSizedShapeCloseAndCoarse) {
  // A disc of the size of the game's sprites (radius 100 px, under a unit):
  // within 3% of its area, in few pieces.
  const Sprite sprite = MaskSprite(256, 256, [](int x, int y) { return std::hypot(x + 0.5 - 128, y + 0.5 - 128) < 100; });
  // Both shapes come from one sprite, so the tolerance alone explains the difference in piece
  // count.
  const auto coarse = SpriteShape::FromSprite(sprite);
  const auto fine = SpriteShape::FromSprite(sprite, kFine);
  ASSERT_TRUE(coarse && fine);
  ExpectBox2DPieces(*coarse);
  const double solid = SolidArea(sprite);
  EXPECT_NEAR(coarse->Area(), solid, 0.03 * solid);
  EXPECT_LT(coarse->pieces.size(), fine->pieces.size());
}

TEST(SpriteShape, PlacesTheShapeRelativeToThePivotWithYUp) {
  // A solid 20×10 block in the top-left corner of a 40×40 sprite, pivot at
  // the bottom-left: in units it spans x 0..0.2, y 0.3..0.4.
  Sprite s = MaskSprite(40, 40, [](int x, int y) { return x < 20 && y < 10; });
  // Rows are stored from the top, so rows 0 to 9 of 40 lie 30 to 40 px above the bottom edge. At
  // 100 px per unit that is y 0.3 to 0.4; without the flip it would come out as 0 to 0.1.
  s.pivot = {0.0f, 0.0f};
  const auto shape = SpriteShape::FromSprite(s);
  ASSERT_TRUE(shape.has_value());
  // A rectangle is already convex and has four corners, so it stays in one piece, and measuring
  // pieces[0] measures the whole shape.
  ASSERT_EQ(shape->pieces.size(), 1u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const Vec2& v : shape->pieces[0]) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  EXPECT_NEAR(minX, 0.0f, 1e-5f);
  EXPECT_NEAR(maxX, 0.2f, 1e-5f);
  EXPECT_NEAR(minY, 0.3f, 1e-5f);
  EXPECT_NEAR(maxY, 0.4f, 1e-5f);
}

TEST(SpriteShape, FillsHoles) {
  auto ring = [](int x, int y) {
    const double r = std::hypot(x + 0.5 - 45, y + 0.5 - 45);
    return r < 40 && r > 20;
  };
  const Sprite s = MaskSprite(90, 90, ring);
  const auto shape = SpriteShape::FromSprite(s, kFine);
  ASSERT_TRUE(shape.has_value());
  ExpectBox2DPieces(*shape);
  // The inner edge of the ring yields no outline of its own.
  EXPECT_EQ(shape->outlines.size(), 1u);
  // The reference is the full disc. The ring alone has a quarter less area (radii 40 and 20: 1600
  // - 400 against 1600), so a hole left open would miss the 5% allowance by far.
  const double disc = SolidArea(MaskSprite(90, 90, [](int x, int y) { return std::hypot(x + 0.5 - 45, y + 0.5 - 45) < 40; }));
  EXPECT_NEAR(shape->Area(), disc, 0.05 * disc);
}

TEST(SpriteShape, HalfAlphaIsTheThreshold) {
  Sprite s = MaskSprite(20, 20, [](int, int) { return true; });
  for (auto& a : s.alpha) a = 127;
  // A fully transparent mask is not an error: the result holds a value whose piece list is empty,
  // unlike the refusals for malformed sprites.
  EXPECT_TRUE(SpriteShape::FromSprite(s)->pieces.empty());
  for (auto& a : s.alpha) a = 128;
  EXPECT_EQ(SpriteShape::FromSprite(s)->pieces.size(), 1u);
}

TEST(SpriteShape, DiagonalCheckerboardsAndSpecksGiveValidPieces) {
  // A staircase touching only at corners, plus isolated single pixels.
  const Sprite s = MaskSprite(64, 64, [](int x, int y) {
    // Integer division maps pixels to 4×4 blocks, giving 12 blocks down the diagonal. Neighbours
    // such as those ending at (3, 3) and starting at (4, 4) share a single point, where a traced
    // outline could touch itself.
    if (x / 4 == y / 4 && x < 48) return true;       // 4×4 blocks meeting at their corners
    return (x == 60 && y == 5) || (x == 3 && y == 60);  // specks
  });
  const auto shape = SpriteShape::FromSprite(s);
  ASSERT_TRUE(shape.has_value());
  ExpectBox2DPieces(*shape);
  for (const auto& outline : shape->outlines) EXPECT_TRUE(g2::IsSimple(outline));
}

TEST(SpriteShape, RefusesAMaskOfTheWrongSize) {
  Sprite s = MaskSprite(10, 10, [](int, int) { return true; });
  // Leaves 99 alpha values for 10×10 pixels.
  s.alpha.pop_back();
  EXPECT_FALSE(SpriteShape::FromSprite(s).has_value());
  // Starts from a full mask again, so the zero scale is the sole reason for the second refusal.
  // Pixels cannot be turned into units by dividing by zero.
  s = MaskSprite(10, 10, [](int, int) { return true; });
  s.pixelsPerUnit = 0.0f;
  EXPECT_FALSE(SpriteShape::FromSprite(s).has_value());
}

TEST(DecomposeConvex, KeepsASmallConvexPolygonWholeInEitherWinding) {
  // The corners go up, right, then down, which is clockwise with a signed area of -1. The result
  // must be reversed to come out positive, and 8 is the corner limit per piece.
  const g2::Polygon cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const auto pieces = g2::DecomposeConvex(cw, 8);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_GT(g2::SignedArea(pieces[0]), 0.0f);
}

TEST(Geometry2D, IsSimpleDetectsCrossings) {
  EXPECT_TRUE(g2::IsSimple({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  // The same four corners in another order: the edge from (0, 0) to (1, 1) crosses the one from
  // (1, 0) to (0, 1) at (0.5, 0.5).
  EXPECT_FALSE(g2::IsSimple({{0, 0}, {1, 1}, {1, 0}, {0, 1}}));  // bow tie
}

}  // namespace
