// PolygonCollider2D: one or more outlines, each split into convex pieces.
// Shaped either from explicit paths or from a sprite's alpha outline.
#pragma once

#include <memory>
#include <vector>

#include "engine/physics/Collider2D.h"
#include "engine/physics/SpriteShape.h"

namespace engine {

struct Sprite;

class PolygonCollider2D final : public Collider2D {
 public:
  PolygonCollider2D() = default;

  // Shapes the collider from the sprite's alpha outline (see SpriteShape).
  // The outline is computed once per sprite by the scene's PhysicsWorld and
  // shared by every collider made from it. A sprite without a usable mask
  // leaves the collider empty (logged). Callable at any time once the
  // component is on an object.
  void SetFromSprite(const Sprite& sprite);

  // Explicit outlines in the object's local units: simple polygons of any
  // winding, convex or not. Replaces the sprite shape, if any.
  void SetPaths(std::vector<std::vector<Vec2>> paths);
  void SetPath(int index, std::vector<Vec2> points);
  int pathCount() const;
  // The outline at index (empty when out of range).
  const std::vector<Vec2>& GetPath(int index) const;

  // The convex pieces the collider is made of (object-local units).
  const std::vector<std::vector<Vec2>>& convexPieces() const;
  // The sprite the shape was traced from, or nullptr for explicit paths.
  const Sprite* sourceSprite() const { return sprite_; }

 protected:
  void BuildLocalShapes(std::vector<LocalShape>& out) const override;

 private:
  std::shared_ptr<const SpriteShape> shape_;
  const Sprite* sprite_ = nullptr;
};

}  // namespace engine
