// UiDrawCache: textures the UI reuses while drawing a scene (today the
// anti-aliased discs that rounded corners are cut from), made on first use
// per renderer and radius and released with the scene, before the renderer.
#pragma once

#include <map>

#include "engine/core/SceneSystem.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class UiDrawCache : public SceneSystem {
 public:
  explicit UiDrawCache(Scene& scene) : SceneSystem(scene) {}
  ~UiDrawCache() override;

  // A white disc of `radius` whole pixels (2r × 2r) with a smooth edge, or
  // nullptr when the texture cannot be made.
  SDL_Texture* Disc(SDL_Renderer* renderer, int radius);

 private:
  void Clear();

  SDL_Renderer* renderer_ = nullptr;
  std::map<int, SDL_Texture*> discs_;
};

}  // namespace engine
