/*
 * Keeps a collider's outlines and convex pieces in one shared, read-only SpriteShape, and replaces
 * the whole shape on a change instead of editing it. Sprite and path setters both finish with
 * MarkShapeDirty. BuildLocalShapes emits the pieces as copies shifted by the collider's offset, so
 * the shared shape stays untouched.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace {
// Returned when there is no shape or path, so the getters can return references without one
// dangling.
const std::vector<Vec2> kNoPath;
const std::vector<std::vector<Vec2>> kNoPieces;
}  // namespace

void PolygonCollider2D::SetFromSprite(const Sprite& sprite) {
  shape_ = GetScene().System<PhysicsWorld>().ShapeFor(sprite);
  sprite_ = &sprite;
  MarkShapeDirty();
}

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vec2>> paths) {
  shape_ = std::make_shared<const SpriteShape>(SpriteShape::FromOutlines(std::move(paths)));
  sprite_ = nullptr;
  MarkShapeDirty();
}

void PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
  if (index < 0) {
    LogError("PolygonCollider2D::SetPath: negative path index; call ignored");
    return;
  }
  // Edits a copy, since other colliders may share this shape; SetPaths then rebuilds the pieces
  // and clears the source sprite.
  std::vector<std::vector<Vec2>> paths = shape_ ? shape_->outlines : std::vector<std::vector<Vec2>>{};
  // Index 3 with one path grows the list to four, leaving 1 and 2 empty.
  if (static_cast<std::size_t>(index) >= paths.size()) paths.resize(static_cast<std::size_t>(index) + 1);
  paths[static_cast<std::size_t>(index)] = std::move(points);
  SetPaths(std::move(paths));
}

int PolygonCollider2D::pathCount() const { return shape_ ? static_cast<int>(shape_->outlines.size()) : 0; }

const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
  if (!shape_ || index < 0 || static_cast<std::size_t>(index) >= shape_->outlines.size()) return kNoPath;
  return shape_->outlines[static_cast<std::size_t>(index)];
}

const std::vector<std::vector<Vec2>>& PolygonCollider2D::convexPieces() const {
  return shape_ ? shape_->pieces : kNoPieces;
}

void PolygonCollider2D::BuildLocalShapes(std::vector<LocalShape>& out) const {
  if (!shape_) return;
  const Vec2 o = offset();
  for (const auto& piece : shape_->pieces) {
    LocalShape s;
    s.points.reserve(piece.size());
    for (const Vec2& p : piece) s.points.push_back(p + o);
    out.push_back(std::move(s));
  }
}

}  // namespace engine
