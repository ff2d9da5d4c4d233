// SpriteShape: the collision outline of a sprite, traced from its alpha mask
// and split into convex pieces that Box2D accepts.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Sprite;

struct SpriteShapeOptions {
  // A pixel is solid when its alpha is above this (0..255).
  float alphaThreshold = 127.5f;
  // Douglas–Peucker tolerance in pixels. 4 px is 0.03 units at the game's
  // 128 px per unit (under 3 screen pixels at 720p): finer outlines gave the
  // cat's frames 13 to 31 convex pieces each, and Box2D's broad phase paid
  // for every one of them every step.
  float tolerancePx = 4.0f;
  // Solid regions smaller than this many pixels are specks, not shape.
  float minRegionAreaPx = 4.0f;
  // Corners per convex piece (Box2D's b2_maxPolygonVertices).
  int maxVertices = 8;
};

struct SpriteShape {
  // Simplified outer outlines, counter-clockwise, in sprite-local world units
  // relative to the pivot (y up). Holes in the mask are filled.
  std::vector<std::vector<Vec2>> outlines;
  // Convex pieces covering the outlines, at most maxVertices corners each.
  std::vector<std::vector<Vec2>> pieces;

  // Total area of the pieces in square world units.
  float Area() const;

  // Traces, simplifies and splits the sprite's alpha mask. Fails (nullopt,
  // with a logged reason) when the mask does not match the sprite's size or
  // the pixels-per-unit is not positive; a fully transparent sprite gives an
  // empty shape.
  [[nodiscard]] static std::optional<SpriteShape> FromSprite(const Sprite& sprite,
                                                             const SpriteShapeOptions& options = {});
  // Splits explicit outlines (simple polygons, either winding) into pieces.
  static SpriteShape FromOutlines(std::vector<std::vector<Vec2>> outlines, int maxVertices = 8);
};

}  // namespace engine
