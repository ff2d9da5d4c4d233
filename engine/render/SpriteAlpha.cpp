/*
 * Gives a sprite's alpha mask as one byte per pixel from the first source that works: the mask it
 * carries, its pack entry, then its PNG. A picture from the pack or the PNG counts only when its
 * size equals the sprite's, so a mask read here is either empty or exactly width * height values.
 */
#include "engine/render/Sprite.h"

#include <SDL.h>

#include "engine/render/LoadPicture.h"
#include "engine/render/SpritePack.h"

namespace engine {

namespace {

// The fourth byte of each pixel of a width * height picture in RGBA32 or
// BGRA32 (alpha is the fourth byte in memory in both).
std::vector<std::uint8_t> AlphaOf(const std::uint8_t* pixels, int width, int height, int pitch) {
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows start pitch bytes apart, which may be more than width * 4.
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    std::uint8_t* dst = alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) dst[x] = row[x * 4 + 3];
  }
  return alpha;
}

}  // namespace

std::vector<std::uint8_t> AlphaMaskOf(const Sprite& sprite) {
  if (!sprite.alpha.empty()) return sprite.alpha;
  if (sprite.width <= 0 || sprite.height <= 0) return {};
  if (sprite.pack && sprite.packEntry < sprite.pack->size()) {
    const SpritePack::Entry& e = sprite.pack->entry(sprite.packEntry);
    if (e.width == sprite.width && e.height == sprite.height) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height) * 4u);
      // Either byte order would do, as alpha is fourth in both; a failed decode falls through to
      // the PNG.
      if (sprite.pack->Decode(sprite.packEntry, false, rgba.data())) return AlphaOf(rgba.data(), e.width, e.height, e.width * 4);
    }
  }
  if (sprite.file.empty()) return {};
  SDL_Surface* picture = LoadPicture(sprite.file, SDL_PIXELFORMAT_RGBA32);
  if (!picture) return {};
  std::vector<std::uint8_t> alpha;
  if (picture->w == sprite.width && picture->h == sprite.height) {
    SDL_LockSurface(picture);
    alpha = AlphaOf(static_cast<const std::uint8_t*>(picture->pixels), picture->w, picture->h, picture->pitch);
    SDL_UnlockSurface(picture);
  }
  SDL_FreeSurface(picture);
  return alpha;
}

}  // namespace engine
