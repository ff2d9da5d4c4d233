// SpriteShapeCache: sprite outline shapes traced once for the whole app and
// shared by every scene's colliders, so a scene loaded again (a new run)
// does not trace its sprites again. Reached through
// EngineContext::Shared<SpriteShapeCache>() (PhysicsWorld::ShapeFor).
//
// An entry is keyed by the sprite's address and checked against everything
// the shape is made from (name, size, pixels per unit, pivot, and a copy of
// the alpha mask or where a loaded sprite's mask is read from), so a sprite replaced in place or a new one at a reused
// address is traced afresh, never handed a stale shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/SpriteShape.h"

namespace engine {

struct Sprite;
class SpritePack;

class SpriteShapeCache {
 public:
  // The sprite's outline shape, traced on the first request (and again when
  // the sprite changed since); nullptr when it has no usable mask. `traced`,
  // when given, tells whether this call traced it.
  std::shared_ptr<const SpriteShape> Get(const Sprite& sprite, bool* traced = nullptr);

  // Outlines traced so far (cache misses).
  std::size_t tracedCount() const { return traced_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 0.0f;
    Vec2 pivot{};
    std::vector<std::uint8_t> alpha;  // a sprite made in code; loaded ones have none
    std::string file;                 // where a loaded sprite's mask is read from
    const SpritePack* pack = nullptr;
    std::size_t packEntry = 0;
    std::shared_ptr<const SpriteShape> shape;
  };

  std::unordered_map<const Sprite*, Entry> entries_;
  std::size_t traced_ = 0;
};

}  // namespace engine
