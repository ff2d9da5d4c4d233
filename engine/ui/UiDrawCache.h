// UiDrawCache: textures the UI reuses while drawing a scene (today the
// anti-aliased discs that rounded corners are cut from), made on first use
// per renderer and radius and released with the scene, before the renderer.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "engine/core/SceneSystem.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class UiDrawCache : public SceneSystem {
 public:
  explicit UiDrawCache(Scene& scene) : SceneSystem(scene) {}
  ~UiDrawCache() override;

  // A disc of `radius` whole pixels (2r × 2r) in the colour 0xRRGGBB with a
  // smooth edge, or nullptr when the texture cannot be made. The colour is
  // baked in rather than applied as a colour modulation: SDL's software
  // renderer has a fast blend only for unmodulated copies, and full-screen
  // panels draw discs hundreds of pixels wide.
  SDL_Texture* Disc(SDL_Renderer* renderer, int radius, std::uint32_t rgb = 0xFFFFFF);
  // A kTileSize-square texture of the colour 0xRRGGBB at `alpha` (0..255)
  // that translucent fills are tiled from: SDL's software renderer blends a
  // copy with per-pixel alpha about twice as fast as it blends a filled
  // rectangle (and four times as fast as a copy with an alpha modulation).
  // Null when it cannot be made.
  static constexpr int kTileSize = 256;
  SDL_Texture* Tile(SDL_Renderer* renderer, std::uint32_t rgb, std::uint8_t alpha);

 private:
  void Clear();
  // Forgets textures made for another renderer.
  void UseRenderer(SDL_Renderer* renderer);

  SDL_Renderer* renderer_ = nullptr;
  std::map<std::pair<int, std::uint32_t>, SDL_Texture*> discs_;  // (radius, rgb)
  std::map<std::uint32_t, SDL_Texture*> tiles_;                   // 0xAARRGGBB
};

}  // namespace engine
