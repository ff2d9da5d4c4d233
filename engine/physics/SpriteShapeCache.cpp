#include "engine/physics/SpriteShapeCache.h"

#include "engine/render/Sprite.h"

namespace engine {

std::shared_ptr<const SpriteShape> SpriteShapeCache::Get(const Sprite& sprite, bool* traced) {
  if (traced) *traced = false;
  auto it = entries_.find(&sprite);
  if (it != entries_.end()) {
    const Entry& e = it->second;
    // The mask comparison is a memcmp: far cheaper than tracing, and exact.
    // A loaded sprite holds no mask; its picture's source stands for it.
    if (e.name == sprite.name && e.width == sprite.width && e.height == sprite.height &&
        e.pixelsPerUnit == sprite.pixelsPerUnit && e.pivot == sprite.pivot && e.alpha == sprite.alpha &&
        e.file == sprite.file && e.pack == sprite.pack.get() && e.packEntry == sprite.packEntry) {
      return e.shape;
    }
  }
  ++traced_;
  if (traced) *traced = true;
  Entry entry;
  entry.name = sprite.name;
  entry.width = sprite.width;
  entry.height = sprite.height;
  entry.pixelsPerUnit = sprite.pixelsPerUnit;
  entry.pivot = sprite.pivot;
  entry.alpha = sprite.alpha;
  entry.file = sprite.file;
  entry.pack = sprite.pack.get();
  entry.packEntry = sprite.packEntry;
  if (std::optional<SpriteShape> shape = SpriteShape::FromSprite(sprite)) {
    entry.shape = std::make_shared<const SpriteShape>(std::move(*shape));
  }
  std::shared_ptr<const SpriteShape> result = entry.shape;
  entries_[&sprite] = std::move(entry);
  return result;
}

}  // namespace engine
