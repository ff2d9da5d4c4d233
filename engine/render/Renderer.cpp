#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/ScaledSprites.h"

namespace engine {

Renderer::Renderer() = default;

Renderer::~Renderer() {
  scaled_.reset();  // its textures go before the renderer
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (target_) SDL_FreeSurface(target_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Renderer::Init(const Options& options) {
  if (options.headless) {
    target_ = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target_) {
      error_ = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(target_);
  } else {
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error_ = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    error_ = SDL_GetError();
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  if (options.resizedCopies && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    scaled_ = std::make_unique<ScaledSprites>(renderer_);
  }
  UpdateViewport();
  return true;
}

void Renderer::UpdateViewport() {
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  // Largest 16:9 rectangle that fits, centred; whole pixels so sprites stay crisp.
  const float aspect = 16.0f / 9.0f;
  float vw = static_cast<float>(w);
  float vh = std::floor(vw / aspect);
  if (vh > static_cast<float>(h)) {
    vh = static_cast<float>(h);
    vw = std::floor(vh * aspect);
  }
  viewport_ = {std::floor((static_cast<float>(w) - vw) * 0.5f), std::floor((static_cast<float>(h) - vh) * 0.5f), vw,
               vh};
}

void Renderer::BeginFrame(Color clear) {
  if (window_) UpdateViewport();
  if (scaled_) scaled_->BeginFrame();
  SDL_RenderSetViewport(renderer_, nullptr);
  const Uint8 r = static_cast<Uint8>(clear.r * 255);
  const Uint8 g = static_cast<Uint8>(clear.g * 255);
  const Uint8 b = static_cast<Uint8>(clear.b * 255);
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (viewport_.x <= 0.0f && viewport_.y <= 0.0f && viewport_.w >= static_cast<float>(w) &&
      viewport_.h >= static_cast<float>(h)) {
    // No letterbox bars: one clear does it.
    SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
    SDL_RenderClear(renderer_);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // letterbox bars
  SDL_RenderClear(renderer_);
  const SDL_Rect vp{static_cast<int>(viewport_.x), static_cast<int>(viewport_.y), static_cast<int>(viewport_.w),
                    static_cast<int>(viewport_.h)};
  // An opaque fill needs no blending (and blending costs the software renderer dearly).
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
  SDL_RenderFillRect(renderer_, &vp);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::Present() {
  if (window_) SDL_RenderPresent(renderer_);
}

bool Renderer::SaveScreenshot(const std::string& path) {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) {
    LogError(std::string("screenshot: ") + SDL_GetError());
    return false;
  }
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (ok) ok = IMG_SavePNG(shot, path.c_str()) == 0;
  if (!ok) LogError("screenshot: could not write " + path + ": " + SDL_GetError());
  SDL_FreeSurface(shot);
  return ok;
}

void Renderer::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  UpdateViewport();
}

}  // namespace engine
