// Polygon helpers for collider shapes: area, simplicity, Douglas–Peucker
// simplification, ear-clipping triangulation and the split of a simple
// polygon into convex pieces small enough for Box2D.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Math.h"

namespace engine::geometry2d {

using Polygon = std::vector<Vec2>;

// Signed area: positive for counter-clockwise vertex order (y up).
float SignedArea(const Polygon& polygon);

// True when no two edges of the closed polygon cross or touch, other than
// neighbours at their shared vertex.
bool IsSimple(const Polygon& polygon);

// True when every turn is left or straight (counter-clockwise convex polygon).
bool IsConvex(const Polygon& polygon);

// Drops repeated vertices and vertices on a straight line between their
// neighbours.
Polygon RemoveCollinear(const Polygon& polygon);

// Douglas–Peucker on a closed loop: keeps the vertices that lie farther than
// `tolerance` from the simplified outline. tolerance <= 0 only removes
// collinear vertices. The result may self-intersect for thin features; check
// with IsSimple.
Polygon SimplifyClosed(const Polygon& loop, float tolerance);

// Ear clipping of a simple polygon (either winding). Returns vertex index
// triples in counter-clockwise order; a degenerate polygon gives fewer
// triangles (never an invalid index).
std::vector<std::array<int, 3>> Triangulate(const Polygon& polygon);

// Splits a simple polygon (either winding) into convex counter-clockwise
// pieces of at most `maxVertices` corners each, cutting along diagonals
// only: ear clipping with greedy Hertel–Mehlhorn merging of neighbouring
// pieces while the union stays convex and small enough, or, for up to 48
// corners where it needs fewer pieces, a minimum partition by dynamic
// programming (among the fewest pieces, the shortest cuts). Never more
// pieces than the greedy merge; the pieces cover the polygon exactly.
std::vector<Polygon> DecomposeConvex(const Polygon& polygon, int maxVertices);

// The greedy split alone (ear clipping and Hertel–Mehlhorn merging): what
// DecomposeConvex makes of polygons above 48 corners, and quick at any size.
std::vector<Polygon> DecomposeConvexGreedy(const Polygon& polygon, int maxVertices);

}  // namespace engine::geometry2d
