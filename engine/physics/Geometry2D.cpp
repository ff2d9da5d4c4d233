#include "engine/physics/Geometry2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace engine::geometry2d {

namespace {

// A length that sets the scale of the tolerances: the bounding box diagonal.
float Extent(const Polygon& p) {
  if (p.empty()) return 1.0f;
  Vec2 lo = p[0];
  Vec2 hi = p[0];
  for (const Vec2& v : p) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
  }
  const float e = (hi - lo).Length();
  return e > 0.0f ? e : 1.0f;
}

// Cross products below this count as straight: relative to the polygon's
// size, well above float rounding of the products.
float CrossEpsilon(const Polygon& p) {
  const float e = Extent(p);
  return 1e-6f * e * e;
}

float Orient(Vec2 a, Vec2 b, Vec2 c) { return Cross(b - a, c - a); }

bool OnSegment(Vec2 a, Vec2 b, Vec2 p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

int Sign(float v, float eps) { return v > eps ? 1 : (v < -eps ? -1 : 0); }

bool SegmentsTouch(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float eps) {
  const int o1 = Sign(Orient(a, b, c), eps);
  const int o2 = Sign(Orient(a, b, d), eps);
  const int o3 = Sign(Orient(c, d, a), eps);
  const int o4 = Sign(Orient(c, d, b), eps);
  if (o1 != o2 && o3 != o4 && o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0) return true;
  if (o1 == 0 && OnSegment(a, b, c)) return true;
  if (o2 == 0 && OnSegment(a, b, d)) return true;
  if (o3 == 0 && OnSegment(c, d, a)) return true;
  if (o4 == 0 && OnSegment(c, d, b)) return true;
  return false;
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = Dot(ab, ab);
  if (len2 <= 0.0f) return (p - a).Length();
  const float t = std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f);
  return (p - (a + ab * t)).Length();
}

// Inside or on the boundary of the counter-clockwise triangle abc.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, float eps) {
  return Orient(a, b, p) >= -eps && Orient(b, c, p) >= -eps && Orient(c, a, p) >= -eps;
}

// Number of corners that really turn (straight vertices do not count: Box2D's
// hull drops them).
int CornerCount(const std::vector<int>& ring, const Polygon& pts, float eps) {
  const std::size_t n = ring.size();
  int corners = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = pts[static_cast<std::size_t>(ring[(i + n - 1) % n])];
    const Vec2 b = pts[static_cast<std::size_t>(ring[i])];
    const Vec2 c = pts[static_cast<std::size_t>(ring[(i + 1) % n])];
    if (Orient(a, b, c) > eps) ++corners;
  }
  return corners;
}

bool RingConvex(const std::vector<int>& ring, const Polygon& pts, float eps) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = pts[static_cast<std::size_t>(ring[(i + n - 1) % n])];
    const Vec2 b = pts[static_cast<std::size_t>(ring[i])];
    const Vec2 c = pts[static_cast<std::size_t>(ring[(i + 1) % n])];
    if (Orient(a, b, c) < -eps) return false;
  }
  return true;
}

// Joins two counter-clockwise rings that share an edge (a→b in p, b→a in q).
bool MergeRings(const std::vector<int>& p, const std::vector<int>& q, std::vector<int>& out) {
  const std::size_t np = p.size();
  const std::size_t nq = q.size();
  for (std::size_t i = 0; i < np; ++i) {
    const int a = p[i];
    const int b = p[(i + 1) % np];
    for (std::size_t j = 0; j < nq; ++j) {
      if (q[j] != b || q[(j + 1) % nq] != a) continue;
      out.clear();
      // p from b round to a, then q from after a round to before b.
      for (std::size_t k = 0; k < np; ++k) out.push_back(p[(i + 1 + k) % np]);
      for (std::size_t k = 2; k < nq; ++k) out.push_back(q[(j + k) % nq]);
      return true;
    }
  }
  return false;
}

// Whether the segment between the non-neighbouring vertices i and j of the
// counter-clockwise polygon p runs through its interior: it leaves both ends
// inwards and meets no edge anywhere but at its own ends. Near-misses within
// eps count as meeting, so a doubtful cut is never taken.
bool IsDiagonal(const Polygon& p, int i, int j, float eps) {
  const int n = static_cast<int>(p.size());
  auto inCone = [&](int a, int b) {
    const Vec2 before = p[static_cast<std::size_t>((a + n - 1) % n)];
    const Vec2 after = p[static_cast<std::size_t>((a + 1) % n)];
    const Vec2 pa = p[static_cast<std::size_t>(a)];
    const Vec2 pb = p[static_cast<std::size_t>(b)];
    if (Orient(before, pa, after) > eps) return Orient(pa, pb, before) > eps && Orient(pb, pa, after) > eps;
    // A reflex corner: anywhere but inside the closed outer wedge.
    return !(Orient(pa, pb, after) >= -eps && Orient(pb, pa, before) >= -eps);
  };
  if (!inCone(i, j) || !inCone(j, i)) return false;
  const Vec2 a = p[static_cast<std::size_t>(i)];
  const Vec2 b = p[static_cast<std::size_t>(j)];
  for (int k = 0; k < n; ++k) {
    const int k1 = (k + 1) % n;
    if (k == i || k == j || k1 == i || k1 == j) continue;
    if (SegmentsTouch(a, b, p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(k1)], eps)) return false;
  }
  return true;
}

// The cost of a partition: its pieces first; among partitions with as few
// pieces, the shortest total length of cuts, which keeps pieces compact
// rather than splitting them into long slivers.
struct PartitionCost {
  int pieces = std::numeric_limits<int>::max();
  float cuts = 0.0f;
  bool operator<(const PartitionCost& o) const { return pieces != o.pieces ? pieces < o.pieces : cuts < o.cuts; }
};

// A partition into as few convex pieces of at most maxVertices corners as
// cutting along diagonals allows (no corner is added), by dynamic
// programming over the sub-polygons that diagonals cut off: the piece on
// the cut (i, j) of the sub-polygon i..j is a convex chain i = u0 < u1 <
// ... < uk = j of diagonals and edges, and the sub-polygons beyond its other
// sides are partitioned the same way. p is counter-clockwise without
// straight corners. The pieces come as rings of vertex indices; empty when
// the polygon defeats it (rounding on a degenerate outline).
std::vector<std::vector<int>> MinimumConvexPartition(const Polygon& p, int maxVertices, float eps) {
  const int n = static_cast<int>(p.size());
  const int m = maxVertices;
  auto at = [n](int a, int b) { return static_cast<std::size_t>(a) * static_cast<std::size_t>(n) + static_cast<std::size_t>(b); };
  auto left = [&p, eps](int a, int b, int c) {
    return Orient(p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(b)], p[static_cast<std::size_t>(c)]) > eps;
  };
  auto length = [&p](int a, int b) { return (p[static_cast<std::size_t>(b)] - p[static_cast<std::size_t>(a)]).Length(); };

  std::vector<char> open(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);  // an edge or a diagonal
  for (int i = 0; i < n; ++i) open[at(i, (i + 1) % n)] = open[at((i + 1) % n, i)] = 1;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (IsDiagonal(p, i, j, eps)) open[at(i, j)] = open[at(j, i)] = 1;
    }
  }

  // best[i][j]: the cheapest partition of the sub-polygon i..j (i < j),
  // whose piece on (i, j) is root[i][j] (vertices i..j in order).
  std::vector<PartitionCost> best(open.size());
  std::vector<std::vector<int>> root(open.size());
  // The chains of one sub-polygon: cost[(a, b, c)] of the cheapest chain
  // that has c vertices and ends a → b; from[...] the vertex before a.
  const std::size_t stride = static_cast<std::size_t>(m) + 1;
  std::vector<PartitionCost> cost(open.size() * stride);
  std::vector<int> from(open.size() * stride, -1);
  std::vector<std::size_t> touched;
  auto state = [&](int a, int b, int c) { return at(a, b) * stride + static_cast<std::size_t>(c); };

  for (int span = 1; span < n; ++span) {
    for (int i = 0; i + span < n; ++i) {
      const int j = i + span;
      if (!open[at(i, j)]) continue;
      if (span == 1) {
        best[at(i, j)] = {0, 0.0f};
        continue;
      }
      for (std::size_t t : touched) cost[t] = PartitionCost{};
      touched.clear();
      auto reach = [&](int a, int b, int c, PartitionCost v, int prev) {
        const std::size_t s = state(a, b, c);
        if (!(v < cost[s])) return;
        if (cost[s].pieces == std::numeric_limits<int>::max()) touched.push_back(s);
        cost[s] = v;
        from[s] = prev;
      };
      auto extend = [&](PartitionCost v, int a, int b) {
        const PartitionCost& beyond = best[at(a, b)];
        v.pieces += beyond.pieces;
        v.cuts += beyond.cuts + (b == a + 1 ? 0.0f : length(a, b));
        return v;
      };
      for (int u = i + 1; u < j; ++u) {
        if (open[at(i, u)] && best[at(i, u)].pieces != std::numeric_limits<int>::max() && left(j, i, u)) {
          reach(i, u, 2, extend({1, 0.0f}, i, u), -1);
        }
      }
      PartitionCost winner;
      int winnerA = -1, winnerB = -1, winnerC = 0;
      for (int b = i + 1; b < j; ++b) {
        for (int a = i; a < b; ++a) {
          for (int c = 2; c < m; ++c) {
            const std::size_t s = state(a, b, c);
            const PartitionCost here = cost[s];
            if (here.pieces == std::numeric_limits<int>::max()) continue;
            for (int next = b + 1; next <= j; ++next) {
              if (!open[at(b, next)] || best[at(b, next)].pieces == std::numeric_limits<int>::max() || !left(a, b, next)) continue;
              const PartitionCost v = extend(here, b, next);
              if (next == j) {
                if (left(b, j, i) && v < winner) {
                  winner = v;
                  winnerA = a;
                  winnerB = b;
                  winnerC = c;
                }
              } else if (c + 1 < m) {
                reach(b, next, c + 1, v, a);
              }
            }
          }
        }
      }
      if (winnerB < 0) continue;
      best[at(i, j)] = winner;
      std::vector<int>& chain = root[at(i, j)];
      chain.assign(1, j);
      for (int a = winnerA, b = winnerB, c = winnerC; b != i;) {
        chain.push_back(b);
        const int prev = from[state(a, b, c)];
        b = a;
        a = prev;
        --c;
      }
      chain.push_back(i);
      std::reverse(chain.begin(), chain.end());
    }
  }

  std::vector<std::vector<int>> pieces;
  if (best[at(0, n - 1)].pieces == std::numeric_limits<int>::max()) return pieces;
  std::vector<std::pair<int, int>> todo{{0, n - 1}};
  while (!todo.empty()) {
    const auto [i, j] = todo.back();
    todo.pop_back();
    const std::vector<int>& chain = root[at(i, j)];
    pieces.push_back(chain);
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
      if (chain[k + 1] > chain[k] + 1) todo.emplace_back(chain[k], chain[k + 1]);
    }
  }
  return pieces;
}

}  // namespace

float SignedArea(const Polygon& polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return 0.0f;
  double twice = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = polygon[i];
    const Vec2 b = polygon[(i + 1) % n];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(twice * 0.5);
}

bool IsSimple(const Polygon& polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  const float eps = CrossEpsilon(polygon);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = polygon[i];
    const Vec2 b = polygon[(i + 1) % n];
    if (a == b) return false;
    for (std::size_t j = i + 1; j < n; ++j) {
      const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
      const Vec2 c = polygon[j];
      const Vec2 d = polygon[(j + 1) % n];
      if (adjacent) {
        // Neighbours share one vertex; they must not fold back over each other.
        const Vec2 shared = j == i + 1 ? b : a;
        const Vec2 u = j == i + 1 ? a : b;
        const Vec2 w = j == i + 1 ? d : c;
        if (Sign(Orient(u, shared, w), eps) == 0 && Dot(u - shared, w - shared) > 0.0f) return false;
        continue;
      }
      if (SegmentsTouch(a, b, c, d, eps)) return false;
    }
  }
  return true;
}

bool IsConvex(const Polygon& polygon) {
  std::vector<int> ring(polygon.size());
  std::iota(ring.begin(), ring.end(), 0);
  return polygon.size() >= 3 && RingConvex(ring, polygon, CrossEpsilon(polygon));
}

Polygon RemoveCollinear(const Polygon& polygon) {
  Polygon p;
  p.reserve(polygon.size());
  for (const Vec2& v : polygon) {
    if (p.empty() || !(p.back() == v)) p.push_back(v);
  }
  while (p.size() > 1 && p.front() == p.back()) p.pop_back();
  const float eps = CrossEpsilon(p);
  bool changed = true;
  while (changed && p.size() >= 3) {
    changed = false;
    for (std::size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
      const std::size_t n = p.size();
      const Vec2 a = p[(i + n - 1) % n];
      const Vec2 b = p[i];
      const Vec2 c = p[(i + 1) % n];
      if (std::fabs(Orient(a, b, c)) <= eps) {
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        --i;
      }
    }
  }
  if (p.size() < 3) p.clear();
  return p;
}

Polygon SimplifyClosed(const Polygon& loop, float tolerance) {
  Polygon base = RemoveCollinear(loop);
  const std::size_t n = base.size();
  if (tolerance <= 0.0f || n <= 4) return base;
  // Anchor on the lowest-left vertex (always a hull corner) and the vertex
  // farthest from it; each half is simplified as an open chain.
  std::size_t i0 = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (base[i].x < base[i0].x || (base[i].x == base[i0].x && base[i].y < base[i0].y)) i0 = i;
  }
  std::size_t i1 = i0;
  float best = -1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = (base[i] - base[i0]).Length();
    if (d > best) {
      best = d;
      i1 = i;
    }
  }
  std::vector<char> keep(n, 0);
  keep[i0] = keep[i1] = 1;
  struct Span {
    std::size_t from, to;  // steps from i0, to > from
  };
  const std::size_t half = (i1 + n - i0) % n;
  std::vector<Span> stack{{0, half}, {half, n}};
  while (!stack.empty()) {
    const Span s = stack.back();
    stack.pop_back();
    if (s.to <= s.from + 1) continue;
    const Vec2 a = base[(i0 + s.from) % n];
    const Vec2 b = base[(i0 + s.to) % n];
    float worst = -1.0f;
    std::size_t at = s.from;
    for (std::size_t k = s.from + 1; k < s.to; ++k) {
      const float d = DistanceToSegment(base[(i0 + k) % n], a, b);
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    if (worst > tolerance) {
      keep[(i0 + at) % n] = 1;
      stack.push_back({s.from, at});
      stack.push_back({at, s.to});
    }
  }
  Polygon out;
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(base[i]);
  }
  return RemoveCollinear(out);
}

std::vector<std::array<int, 3>> Triangulate(const Polygon& polygon) {
  std::vector<std::array<int, 3>> tris;
  const std::size_t n = polygon.size();
  if (n < 3) return tris;
  std::vector<int> ring(n);
  std::iota(ring.begin(), ring.end(), 0);
  if (SignedArea(polygon) < 0.0f) std::reverse(ring.begin(), ring.end());
  const float eps = CrossEpsilon(polygon);
  auto at = [&](int idx) { return polygon[static_cast<std::size_t>(idx)]; };

  while (ring.size() > 3) {
    const std::size_t m = ring.size();
    bool clipped = false;
    for (std::size_t k = 0; k < m && !clipped; ++k) {
      const int i0 = ring[(k + m - 1) % m];
      const int i1 = ring[k];
      const int i2 = ring[(k + 1) % m];
      const Vec2 a = at(i0);
      const Vec2 b = at(i1);
      const Vec2 c = at(i2);
      if (Orient(a, b, c) <= eps) continue;  // reflex or straight: not an ear
      bool blocked = false;
      for (int j : ring) {
        if (j == i0 || j == i1 || j == i2) continue;
        const Vec2 q = at(j);
        if (q == a || q == b || q == c) continue;
        if (InTriangle(q, a, b, c, eps)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      tris.push_back({i0, i1, i2});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
      clipped = true;
    }
    if (clipped) continue;
    // No clean ear (rounding on a nearly degenerate outline): drop the
    // straightest vertex, clipping it only if it still turns left.
    std::size_t pick = 0;
    float bestTurn = -1e30f;
    float straightest = 1e30f;
    std::size_t straight = m;
    for (std::size_t k = 0; k < m; ++k) {
      const float t = Orient(at(ring[(k + m - 1) % m]), at(ring[k]), at(ring[(k + 1) % m]));
      if (t > bestTurn) {
        bestTurn = t;
        pick = k;
      }
      if (std::fabs(t) < straightest) {
        straightest = std::fabs(t);
        straight = k;
      }
    }
    if (straightest <= eps) {
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(straight));
    } else {
      if (bestTurn > eps) tris.push_back({ring[(pick + m - 1) % m], ring[pick], ring[(pick + 1) % m]});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }
  if (ring.size() == 3 && Orient(at(ring[0]), at(ring[1]), at(ring[2])) > eps) {
    tris.push_back({ring[0], ring[1], ring[2]});
  }
  return tris;
}

namespace {

// What both splits begin with: the polygon without straight corners,
// counter-clockwise, and its tolerance. True when it needs no split (too
// small, or convex within the limit; `out` then holds the answer).
bool PrepareSplit(const Polygon& polygon, int& maxVertices, Polygon& p, float& eps, std::vector<Polygon>& out) {
  if (maxVertices < 3) maxVertices = 3;
  p = RemoveCollinear(polygon);
  if (p.size() < 3) return true;
  if (SignedArea(p) < 0.0f) std::reverse(p.begin(), p.end());
  eps = CrossEpsilon(p);
  if (static_cast<int>(p.size()) <= maxVertices && IsConvex(p)) {
    out.push_back(p);
    return true;
  }
  return false;
}

// Ear clipping, then greedy Hertel–Mehlhorn: remove a diagonal whenever the
// two pieces it separates form a convex polygon within the vertex limit.
// Fast at any size, but it can leave up to four times the pieces a
// partition needs.
std::vector<std::vector<int>> GreedyPartition(const Polygon& p, int maxVertices, float eps) {
  std::vector<std::vector<int>> pieces;
  for (const auto& t : Triangulate(p)) pieces.push_back({t[0], t[1], t[2]});
  std::vector<int> merged;
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t a = 0; a < pieces.size(); ++a) {
      for (std::size_t b = a + 1; b < pieces.size(); ++b) {
        if (!MergeRings(pieces[a], pieces[b], merged)) continue;
        if (!RingConvex(merged, p, eps) || CornerCount(merged, p, eps) > maxVertices) continue;
        pieces[a] = merged;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(b));
        changed = true;
        --b;
      }
    }
  }
  return pieces;
}

std::vector<Polygon> PiecesOf(const std::vector<std::vector<int>>& rings, const Polygon& p) {
  std::vector<Polygon> out;
  for (const auto& ring : rings) {
    Polygon piece;
    piece.reserve(ring.size());
    for (int idx : ring) piece.push_back(p[static_cast<std::size_t>(idx)]);
    piece = RemoveCollinear(piece);
    if (piece.size() >= 3) out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

std::vector<Polygon> DecomposeConvexGreedy(const Polygon& polygon, int maxVertices) {
  std::vector<Polygon> out;
  Polygon p;
  float eps = 0.0f;
  if (PrepareSplit(polygon, maxVertices, p, eps, out)) return out;
  return PiecesOf(GreedyPartition(p, maxVertices, eps), p);
}

std::vector<Polygon> DecomposeConvex(const Polygon& polygon, int maxVertices) {
  std::vector<Polygon> out;
  Polygon p;
  float eps = 0.0f;
  if (PrepareSplit(polygon, maxVertices, p, eps, out)) return out;
  std::vector<std::vector<int>> pieces = GreedyPartition(p, maxVertices, eps);
  // Outlines of sprite size (the cat's frames have 18 to 39 corners) get the
  // fewest pieces cutting can give: every piece is a Box2D fixture, paid for
  // in each step's broad phase and whenever a frame collider takes over.
  // The exact search allows no straight corner inside a piece, which the
  // greedy merge does, so it is taken only where it really needs fewer
  // pieces. Beyond kExactCorners its work (of the order of the fifth power
  // of the corner count) outgrows a trace at load time.
  constexpr std::size_t kExactCorners = 48;
  if (p.size() <= kExactCorners && pieces.size() > 2) {
    std::vector<std::vector<int>> exact = MinimumConvexPartition(p, maxVertices, eps);
    if (!exact.empty() && exact.size() < pieces.size()) pieces = std::move(exact);
  }
  return PiecesOf(pieces, p);
}

}  // namespace engine::geometry2d
