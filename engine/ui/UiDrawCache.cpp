#include "engine/ui/UiDrawCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

UiDrawCache::~UiDrawCache() { Clear(); }

void UiDrawCache::Clear() {
  for (auto& [r, t] : discs_) {
    if (t) SDL_DestroyTexture(t);
  }
  discs_.clear();
  for (auto& [rgb, t] : tiles_) {
    if (t) SDL_DestroyTexture(t);
  }
  tiles_.clear();
}

void UiDrawCache::UseRenderer(SDL_Renderer* renderer) {
  if (renderer == renderer_) return;
  // Textures belong to one renderer; a new one (never in the app, which
  // keeps one) starts a fresh cache and leaves the old textures to SDL,
  // which frees them with their renderer.
  discs_.clear();
  tiles_.clear();
  renderer_ = renderer;
}

SDL_Texture* UiDrawCache::Tile(SDL_Renderer* renderer, std::uint32_t rgb, std::uint8_t alpha) {
  if (!renderer) return nullptr;
  UseRenderer(renderer);
  const std::uint32_t argb = (static_cast<std::uint32_t>(alpha) << 24) | (rgb & 0xFFFFFFu);
  if (auto it = tiles_.find(argb); it != tiles_.end()) return it->second;
  constexpr std::size_t kMaxTiles = 32;
  if (tiles_.size() >= kMaxTiles) Clear();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kTileSize, kTileSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, argb);
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  tiles_[argb] = t;
  return t;
}

SDL_Texture* UiDrawCache::Disc(SDL_Renderer* renderer, int radius, std::uint32_t rgb) {
  if (!renderer || radius < 1) return nullptr;
  UseRenderer(renderer);
  rgb &= 0xFFFFFFu;
  const std::pair<int, std::uint32_t> key{radius, rgb};
  if (auto it = discs_.find(key); it != discs_.end()) return it->second;
  // Radii come from layouts at one scale and colours from a palette; many
  // different ones mean the view keeps resizing (or a colour animates), and
  // the old ones are not coming back.
  constexpr std::size_t kMaxDiscs = 64;
  if (discs_.size() >= kMaxDiscs) Clear();

  const int size = 2 * radius;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  const auto r = static_cast<float>(radius);
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < size; ++x) {
      // Coverage of the pixel by the disc, from the distance of its centre
      // to the edge (a one-pixel ramp): as smooth as supersampling, and
      // cheap enough for the discs hundreds of pixels wide that panels use.
      const float dx = static_cast<float>(x) + 0.5f - r;
      const float dy = static_cast<float>(y) + 0.5f - r;
      const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      const auto a = static_cast<Uint32>(std::lround(coverage * 255.0f));
      row[x] = (a << 24) | rgb;
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  discs_[key] = t;
  return t;
}

}  // namespace engine
