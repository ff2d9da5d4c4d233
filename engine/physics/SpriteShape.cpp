#include "engine/physics/SpriteShape.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Geometry2D.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace {

using geometry2d::Polygon;

// Solid mask in y-up pixel rows (row 0 at the bottom), with the ambiguous
// 2×2 checkerboards filled so that every pixel corner has at most one
// outgoing boundary edge: the traced loops are then simple and disjoint.
class Mask {
 public:
  Mask(const Sprite& sprite, const std::vector<std::uint8_t>& alpha, float threshold)
      : w_(sprite.width), h_(sprite.height) {
    solid_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), 0);
    for (int r = 0; r < h_; ++r) {
      const int srcRow = h_ - 1 - r;  // the sprite's row 0 is the top
      for (int c = 0; c < w_; ++c) {
        const auto a = alpha[static_cast<std::size_t>(srcRow) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(c)];
        solid_[Index(c, r)] = static_cast<float>(a) > threshold ? 1 : 0;
      }
    }
    FillCheckerboards();
  }

  bool At(int c, int r) const {
    if (c < 0 || r < 0 || c >= w_ || r >= h_) return false;
    return solid_[Index(c, r)] != 0;
  }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  std::size_t Index(int c, int r) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(c);
  }
  void Set(int c, int r) { solid_[Index(c, r)] = 1; }

  void FillCheckerboards() {
    // Filling can create a new checkerboard next to it; repeat until stable
    // (pixels only turn solid, so this ends).
    bool changed = true;
    while (changed) {
      changed = false;
      for (int r = 0; r + 1 < h_; ++r) {
        for (int c = 0; c + 1 < w_; ++c) {
          const bool a = At(c, r), b = At(c + 1, r), d = At(c, r + 1), e = At(c + 1, r + 1);
          if (a && e && !b && !d) {
            Set(c + 1, r);
            Set(c, r + 1);
            changed = true;
          } else if (b && d && !a && !e) {
            Set(c, r);
            Set(c + 1, r + 1);
            changed = true;
          }
        }
      }
    }
  }

  int w_;
  int h_;
  std::vector<std::uint8_t> solid_;
};

// Boundary loops along pixel edges, solid on the left: outer outlines run
// counter-clockwise, holes clockwise. Coordinates are pixel corners.
std::vector<Polygon> TraceLoops(const Mask& m) {
  const int vw = m.width() + 1;
  auto vid = [vw](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(vw) + static_cast<std::size_t>(x); };
  const std::size_t vertexCount = static_cast<std::size_t>(vw) * static_cast<std::size_t>(m.height() + 1);
  // next[v] = end vertex of the boundary edge leaving v, or npos.
  constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::vector<std::size_t> next(vertexCount, npos);
  for (int r = 0; r < m.height(); ++r) {
    for (int c = 0; c < m.width(); ++c) {
      if (!m.At(c, r)) continue;
      if (!m.At(c, r - 1)) next[vid(c, r)] = vid(c + 1, r);              // bottom, left to right
      if (!m.At(c + 1, r)) next[vid(c + 1, r)] = vid(c + 1, r + 1);      // right, upwards
      if (!m.At(c, r + 1)) next[vid(c + 1, r + 1)] = vid(c, r + 1);      // top, right to left
      if (!m.At(c - 1, r)) next[vid(c, r + 1)] = vid(c, r);              // left, downwards
    }
  }
  std::vector<Polygon> loops;
  for (std::size_t start = 0; start < vertexCount; ++start) {
    if (next[start] == npos) continue;
    Polygon loop;
    std::size_t v = start;
    while (next[v] != npos) {
      loop.push_back({static_cast<float>(v % static_cast<std::size_t>(vw)),
                      static_cast<float>(v / static_cast<std::size_t>(vw))});
      const std::size_t n = next[v];
      next[v] = npos;
      v = n;
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

// Simplifies a traced loop, backing off the tolerance if the simplified
// outline would cross itself (the unsimplified trace never does).
Polygon SimplifyLoop(const Polygon& loop, float tolerance) {
  for (float t = tolerance; t > 0.05f; t *= 0.5f) {
    Polygon s = geometry2d::SimplifyClosed(loop, t);
    if (s.size() >= 3 && geometry2d::IsSimple(s)) return s;
  }
  return geometry2d::RemoveCollinear(loop);
}

}  // namespace

float SpriteShape::Area() const {
  float total = 0.0f;
  for (const auto& p : pieces) total += std::fabs(geometry2d::SignedArea(p));
  return total;
}

std::optional<SpriteShape> SpriteShape::FromSprite(const Sprite& sprite, const SpriteShapeOptions& options) {
  const std::vector<std::uint8_t> alpha = AlphaMaskOf(sprite);
  if (sprite.width <= 0 || sprite.height <= 0 ||
      alpha.size() != static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height)) {
    LogError("SpriteShape: sprite '" + sprite.name + "' has no alpha mask of its size (" +
             std::to_string(sprite.width) + "x" + std::to_string(sprite.height) + ", " +
             std::to_string(alpha.size()) + " values); no collider shape");
    return std::nullopt;
  }
  if (!(sprite.pixelsPerUnit > 0.0f)) {
    LogError("SpriteShape: sprite '" + sprite.name + "' has no positive pixels-per-unit; no collider shape");
    return std::nullopt;
  }

  const Mask mask(sprite, alpha, options.alphaThreshold);
  const float ppu = sprite.pixelsPerUnit;
  const Vec2 pivotPx{sprite.pivot.x * static_cast<float>(sprite.width),
                     sprite.pivot.y * static_cast<float>(sprite.height)};
  auto toUnits = [&](Vec2 px) { return (px - pivotPx) / ppu; };

  SpriteShape shape;
  for (const Polygon& loop : TraceLoops(mask)) {
    // Holes (clockwise) are filled: a collider has no use for them.
    if (geometry2d::SignedArea(loop) < options.minRegionAreaPx) continue;
    const Polygon simple = SimplifyLoop(loop, options.tolerancePx);
    if (geometry2d::SignedArea(simple) < options.minRegionAreaPx) continue;
    for (Polygon& piece : geometry2d::DecomposeConvex(simple, options.maxVertices)) {
      // Slivers (a fraction of a pixel) only upset the solver.
      if (std::fabs(geometry2d::SignedArea(piece)) < 0.25f) continue;
      for (Vec2& v : piece) v = toUnits(v);
      shape.pieces.push_back(std::move(piece));
    }
    Polygon outline = simple;
    for (Vec2& v : outline) v = toUnits(v);
    shape.outlines.push_back(std::move(outline));
  }
  return shape;
}

SpriteShape SpriteShape::FromOutlines(std::vector<std::vector<Vec2>> outlines, int maxVertices) {
  SpriteShape shape;
  for (auto& outline : outlines) {
    for (auto& piece : geometry2d::DecomposeConvex(outline, maxVertices)) shape.pieces.push_back(std::move(piece));
  }
  shape.outlines = std::move(outlines);
  return shape;
}

}  // namespace engine
