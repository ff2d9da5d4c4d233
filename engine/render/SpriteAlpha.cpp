/*
 * Reads a sprite's picture again after it was first loaded, either as a mask of alpha bytes or as
 * a texture. Both paths try the pack entry first and fall back to the picture file, and both
 * accept only a picture of exactly the sprite's size. ReleaseTexture and Texture work as a pair
 * through shared flags: the first frees the texture and marks it released, and the next Texture
 * call rebuilds it.
 */
#include "engine/render/Sprite.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/render/LoadPicture.h"
#include "engine/render/SpritePack.h"

namespace engine {

namespace {

// The fourth byte of each pixel of a width * height picture in RGBA32 or
// BGRA32 (alpha is the fourth byte in memory in both).
std::vector<std::uint8_t> AlphaOf(const std::uint8_t* pixels, int width, int height, int pitch) {
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by pitch, since a surface may pad them. With width 3 and pitch 16, row 2
    // starts at byte 32 and the alpha of its pixel 1 is byte 39.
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
      if (sprite.pack->Decode(sprite.packEntry, false, rgba.data())) return AlphaOf(rgba.data(), e.width, e.height, e.width * 4);
    }
  }
  if (sprite.file.empty()) return {};
  SDL_Surface* picture = LoadPicture(sprite.file, SDL_PIXELFORMAT_RGBA32);
  if (!picture) return {};
  std::vector<std::uint8_t> alpha;
  // A picture of another size leaves the mask empty, so callers never get one that disagrees with
  // the sprite's width and height.
  if (picture->w == sprite.width && picture->h == sprite.height) {
    SDL_LockSurface(picture);
    alpha = AlphaOf(static_cast<const std::uint8_t*>(picture->pixels), picture->w, picture->h, picture->pitch);
    SDL_UnlockSurface(picture);
  }
  SDL_FreeSurface(picture);
  return alpha;
}

}  // namespace engine

namespace engine {

namespace {

// The sprite's picture as a texture of its format on its renderer, read from
// its pack entry or else its PNG; null when neither gives a picture of the
// sprite's size.
SDL_Texture* MakeTexture(const Sprite& sprite) {
  if (!sprite.renderer || sprite.width <= 0 || sprite.height <= 0) return nullptr;
  const bool bgra = sprite.format == SDL_PIXELFORMAT_BGRA32;
  // Decode can write only these two byte orders.
  if (!bgra && sprite.format != SDL_PIXELFORMAT_RGBA32) return nullptr;
  SDL_Texture* t = nullptr;
  if (sprite.pack && sprite.packEntry < sprite.pack->size()) {
    const SpritePack::Entry& e = sprite.pack->entry(sprite.packEntry);
    if (e.width == sprite.width && e.height == sprite.height) {
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height) * 4u);
      if (sprite.pack->Decode(sprite.packEntry, bgra, pixels.data())) {
        t = SDL_CreateTexture(sprite.renderer, sprite.format, SDL_TEXTUREACCESS_STATIC, e.width, e.height);
        // A texture that could not be filled is destroyed and nulled, which also lets the file
        // below have its turn.
        if (t && SDL_UpdateTexture(t, nullptr, pixels.data(), e.width * 4) != 0) {
          SDL_DestroyTexture(t);
          t = nullptr;
        }
      }
    }
  }
  if (!t && !sprite.file.empty()) {
    if (SDL_Surface* picture = LoadPicture(sprite.file, sprite.format)) {
      if (picture->w == sprite.width && picture->h == sprite.height) {
        t = SDL_CreateTextureFromSurface(sprite.renderer, picture);
      }
      SDL_FreeSurface(picture);
    }
  }
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

}  // namespace

SDL_Texture* Sprite::Texture() const {
  if (!texture && released_) {
    // Cleared before the attempt, so a failed read is logged once and not repeated at every draw.
    released_ = false;
    // After a release letGo_ is true, so the rebuilt texture is kept: a later ReleaseTexture
    // returns false instead of freeing and decoding it over and over.
    keep_ = letGo_;
    texture = MakeTexture(*this);
    if (!texture) LogError("sprites: could not read " + name + " again to draw it at its own size");
  }
  return texture;
}

bool Sprite::ReleaseTexture() const {
  // Without a renderer, or with neither pack nor file, the texture could not be made again, so it
  // stays.
  if (!texture || keep_ || !renderer || (!pack && file.empty())) return false;
  SDL_DestroyTexture(texture);
  texture = nullptr;
  released_ = true;
  letGo_ = true;
  return true;
}

}  // namespace engine
