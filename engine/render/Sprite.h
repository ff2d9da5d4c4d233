// Sprite: one named picture rasterized at build time, with its pivot and
// where to find the alpha mask that collider outlines are traced from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Texture;

namespace engine {

class SpritePack;

struct Sprite {
  std::string name;
  SDL_Texture* texture = nullptr;  // owned by Assets; null in pure unit tests
  std::string file;                // the PNG it was made from ("" when made in code)
  // Where its pixels were loaded from when not from `file`: an entry of a
  // sprite pack, read again for resized copies.
  std::shared_ptr<const SpritePack> pack;
  std::size_t packEntry = 0;
  int width = 0;                   // pixels
  int height = 0;
  // Pivot as a fraction of the size, from the bottom-left corner (0, 0) to the
  // top-right (1, 1); the object's position sits on it.
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 128.0f;
  // width * height alpha values, row 0 is the top row of the picture; set
  // for sprites made in code. Loaded sprites leave it empty (only the few
  // with colliders ever need a mask, and the masks of all would take some
  // 6 MB): AlphaMaskOf reads theirs from the pack or the PNG.
  std::vector<std::uint8_t> alpha;
  // Named points in sprite-local world units relative to the pivot (for
  // example where a hat sits on a cat frame), from the asset manifest.
  std::vector<std::pair<std::string, Vec2>> anchors;

  Vec2 SizeInUnits() const {
    return {static_cast<float>(width) / pixelsPerUnit, static_cast<float>(height) / pixelsPerUnit};
  }
  // Local-space rectangle (world units, relative to the pivot) the sprite covers.
  Rect LocalBounds() const {
    const Vec2 size = SizeInUnits();
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  }
  const Vec2* FindAnchor(const std::string& anchor) const {
    for (const auto& [n, p] : anchors) {
      if (n == anchor) return &p;
    }
    return nullptr;
  }
};

// The sprite's alpha mask: `alpha` when set, else read again from its pack
// entry or, failing that, its PNG (empty when neither gives a picture of
// the sprite's size). Reads a file; for load time, not for every frame.
std::vector<std::uint8_t> AlphaMaskOf(const Sprite& sprite);

}  // namespace engine
