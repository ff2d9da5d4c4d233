// The split of collider outlines into convex pieces: what every piece must
// be (convex, counter-clockwise, within the corner limit), that together
// they are the outline exactly, and that the split never needs more pieces
// than ear clipping with greedy merging did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/Geometry2D.h"

namespace {

using engine::Vec2;
namespace g2 = engine::geometry2d;

constexpr float kPi = 3.14159265358979f;

// Inside or on the boundary of the closed polygon (even-odd rule).
bool Inside(const g2::Polygon& poly, Vec2 q) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i];
    const Vec2 b = poly[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

float DistanceToEdges(const g2::Polygon& poly, Vec2 q) {
  float best = 1e30f;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 ab = poly[i] - poly[j];
    const float len2 = engine::Dot(ab, ab);
    const float t = len2 > 0 ? std::fmax(0.0f, std::fmin(1.0f, engine::Dot(q - poly[j], ab) / len2)) : 0.0f;
    best = std::fmin(best, (q - (poly[j] + ab * t)).Length());
  }
  return best;
}

// Star-shaped about the origin, so always simple: n corners at increasing
// angles with radii from a fixed sequence.
g2::Polygon Star(int n, std::uint32_t seed) {
  g2::Polygon p;
  std::uint32_t s = seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < n; ++i) {
    const float a = 2 * kPi * (static_cast<float>(i) + 0.4f * next()) / static_cast<float>(n);
    const float r = 0.3f + 0.7f * next();
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

// A comb: its teeth force many pieces.
g2::Polygon Comb() {
  g2::Polygon comb{{0, 0}, {10, 0}, {10, 1}};
  for (int i = 9; i >= 0; --i) {
    comb.push_back({i + 0.75f, 1});
    comb.push_back({i + 0.5f, 3});
    comb.push_back({i + 0.25f, 1});
  }
  comb.push_back({0, 1});
  return comb;
}

// A pixel-grid staircase: many corners in line with others, so many
// would-be cuts graze a corner, as traced sprite outlines do.
g2::Polygon Staircase(int steps) {
  g2::Polygon p{{0, 0}, {static_cast<float>(steps), 0}};
  for (int i = steps; i > 0; --i) {
    p.push_back({static_cast<float>(i), static_cast<float>(steps - i + 1)});
    p.push_back({static_cast<float>(i - 1), static_cast<float>(steps - i + 1)});
  }
  return p;
}

g2::Polygon Pentagram() {
  g2::Polygon p;
  for (int i = 0; i < 10; ++i) {
    const float a = kPi / 2 + static_cast<float>(i) * kPi / 5;
    const float r = i % 2 == 0 ? 1.0f : 0.5f;  // no three corners in line
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

// A plus sign: its best split has straight corners on the bar, which only
// the greedy merge makes.
g2::Polygon Cross() {
  return {{-1, -3}, {1, -3}, {1, -1}, {3, -1}, {3, 1},   {1, 1},
          {1, 3},   {-1, 3}, {-1, 1}, {-3, 1}, {-3, -1}, {-1, -1}};
}

void ExpectExactConvexCover(const g2::Polygon& outline, const std::vector<g2::Polygon>& pieces, int maxVertices) {
  float area = 0.0f;
  for (const auto& piece : pieces) {
    EXPECT_TRUE(g2::IsConvex(piece));
    EXPECT_GE(piece.size(), 3u);
    EXPECT_LE(piece.size(), static_cast<std::size_t>(maxVertices));
    EXPECT_GT(g2::SignedArea(piece), 0.0f) << "counter-clockwise";
    area += g2::SignedArea(piece);
  }
  const float whole = std::fabs(g2::SignedArea(outline));
  EXPECT_NEAR(area, whole, 1e-4f * whole);
  // Every sample point clear of all edges lies in exactly one piece when it
  // is in the outline, else in none: no gap, no overlap, nothing outside.
  Vec2 lo = outline[0], hi = outline[0];
  for (const Vec2& v : outline) {
    lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y)};
    hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y)};
  }
  const float margin = 1e-4f * (hi - lo).Length();
  int checked = 0;
  for (int gy = 0; gy < 60; ++gy) {
    for (int gx = 0; gx < 60; ++gx) {
      const Vec2 q{lo.x + (hi.x - lo.x) * (static_cast<float>(gx) + 0.37f) / 60.0f,
                   lo.y + (hi.y - lo.y) * (static_cast<float>(gy) + 0.61f) / 60.0f};
      bool nearEdge = DistanceToEdges(outline, q) < margin;
      for (const auto& piece : pieces) nearEdge = nearEdge || DistanceToEdges(piece, q) < margin;
      if (nearEdge) continue;
      int covering = 0;
      for (const auto& piece : pieces) covering += Inside(piece, q) ? 1 : 0;
      ASSERT_EQ(covering, Inside(outline, q) ? 1 : 0) << "at " << q.x << ", " << q.y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 3000);
}

struct Case {
  std::string name;
  g2::Polygon outline;
  int maxVertices;
};

std::vector<Case> Cases() {
  std::vector<Case> cases{
      {"comb", Comb(), 8},           {"comb_quads", Comb(), 4},     {"staircase", Staircase(12), 8},
      {"staircase_tris", Staircase(6), 3}, {"pentagram", Pentagram(), 8}, {"cross", Cross(), 8},
  };
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const int n = 12 + static_cast<int>(seed * 3);  // 15 to 48 corners
    cases.push_back({"star" + std::to_string(n), Star(n, seed), 8});
  }
  cases.push_back({"star60_greedy_only", Star(60, 99), 8});
  return cases;
}

TEST(ConvexPartition, PiecesAreConvexSmallAndCoverTheOutlineExactly) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(g2::IsSimple(c.outline));
    ExpectExactConvexCover(c.outline, g2::DecomposeConvex(c.outline, c.maxVertices), c.maxVertices);
    g2::Polygon clockwise(c.outline.rbegin(), c.outline.rend());
    ExpectExactConvexCover(clockwise, g2::DecomposeConvex(clockwise, c.maxVertices), c.maxVertices);
  }
}

TEST(ConvexPartition, NeverMorePiecesThanTheGreedyMergeAndFewerOverall) {
  std::size_t exact = 0;
  std::size_t greedy = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::size_t e = g2::DecomposeConvex(c.outline, c.maxVertices).size();
    const std::size_t g = g2::DecomposeConvexGreedy(c.outline, c.maxVertices).size();
    EXPECT_LE(e, g);
    exact += e;
    greedy += g;
  }
  EXPECT_LT(exact, greedy);
}

TEST(ConvexPartition, FindsTheKnownMinimum) {
  // Two tips on opposite sides of the inner pentagon stay convex with it;
  // the other three are triangles of their own.
  EXPECT_EQ(g2::DecomposeConvex(Pentagram(), 8).size(), 4u);
  // Triangles only: any split of n corners has n - 2 of them.
  EXPECT_EQ(g2::DecomposeConvex(Pentagram(), 3).size(), 8u);
  // A convex 14-gon at six corners a piece: (14 - 2) / (6 - 2) = 3 pieces.
  g2::Polygon round;
  for (int i = 0; i < 14; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 14.0f;
    round.push_back({std::cos(a), std::sin(a)});
  }
  EXPECT_EQ(g2::DecomposeConvex(round, 6).size(), 3u);
}

TEST(ConvexPartition, DegenerateAndCollinearInput) {
  EXPECT_TRUE(g2::DecomposeConvex({}, 8).empty());
  EXPECT_TRUE(g2::DecomposeConvex({{0, 0}, {1, 1}}, 8).empty());
  EXPECT_TRUE(g2::DecomposeConvex({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 8).empty()) << "all in line: no area";
  // Midpoints on every side, repeated corners and a zero-width spike: one
  // square remains.
  const g2::Polygon noisy{{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {2, 1},
                          {2, 2}, {1, 2}, {0, 2}, {0, 2}, {0, 1}};
  const auto square = g2::DecomposeConvex(noisy, 8);
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0].size(), 4u);
  EXPECT_NEAR(g2::SignedArea(square[0]), 4.0f, 1e-6f);
  // A concave outline with extra corners in line along its sides splits
  // like the plain one.
  g2::Polygon l{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 1.5f}};
  const auto pieces = g2::DecomposeConvex(l, 8);
  EXPECT_EQ(pieces.size(), 2u);
  ExpectExactConvexCover(l, pieces, 8);
}

}  // namespace
