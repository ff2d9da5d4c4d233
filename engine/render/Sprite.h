// Sprite: one named picture rasterized at build time, with its pivot and
// where to find the alpha mask that collider outlines are traced from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class SpritePack;

// Pictures of at least this many pixels (1 MB of texture) are larger than
// the screen and only ever drawn resized: their own textures are made only
// when something draws them at their own size and let go once a resized
// copy exists (ScaledSprites).
inline constexpr std::size_t kLargePicturePixels = 256u * 1024u;

struct Sprite {
  std::string name;
  // Owned by Assets; null in pure unit tests, and while let go (ReleaseTexture).
  // Draw through Texture(), which makes a let-go texture again.
  mutable SDL_Texture* texture = nullptr;
  // The renderer `texture` was made on and its SDL pixel format: set by
  // Assets for sprites whose pictures it can read again, which makes the
  // texture one that may be let go.
  SDL_Renderer* renderer = nullptr;
  std::uint32_t format = 0;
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

  // Whether the sprite has pixels to draw: a texture, or one let go that
  // Texture() makes again.
  bool HasTexture() const { return texture != nullptr || released_; }
  // The texture of the sprite's own pixels, made again from the pack (or the
  // PNG) when it was let go: a decode of the whole picture on the calling
  // (main) thread, so a caller that can draw a resized copy does that first.
  // A texture needed again after it was let go is kept from then on, so a
  // picture drawn both ways is never decoded over and over. Null when there
  // is none.
  SDL_Texture* Texture() const;
  // Lets the texture go to save its memory when it can be made again (see
  // `renderer`) and was never needed again before. Main thread; true when
  // it went.
  bool ReleaseTexture() const;
  // Loading: leaves the texture to be made by the first Texture() call (a
  // picture that may only ever be drawn from resized copies). Needs
  // `renderer` and `format`.
  void MakeTextureLater() { released_ = true; }
  bool textureReleased() const { return released_; }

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

 private:
  mutable bool released_ = false;
  mutable bool letGo_ = false;  // ReleaseTexture let it go at least once
  mutable bool keep_ = false;   // needed again after it was let go
};

// The sprite's alpha mask: `alpha` when set, else read again from its pack
// entry or, failing that, its PNG (empty when neither gives a picture of
// the sprite's size). Reads a file; for load time, not for every frame.
std::vector<std::uint8_t> AlphaMaskOf(const Sprite& sprite);

}  // namespace engine
