#include "engine/ui/UiDraw.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

#include "engine/render/ScaledSprites.h"
#include "engine/render/SurfaceBlend.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UiDrawCache.h"

namespace engine {
namespace {

Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

SDL_Rect ToSdlRect(Rect r) {
  const int x0 = static_cast<int>(std::floor(r.x));
  const int y0 = static_cast<int>(std::floor(r.y));
  const int x1 = static_cast<int>(std::ceil(r.x + r.w));
  const int y1 = static_cast<int>(std::ceil(r.y + r.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Sets the renderer's draw blend mode for a scope, then back to blending
// (the mode the rest of the engine draws with).
class BlendGuard {
 public:
  BlendGuard(SDL_Renderer* r, SDL_BlendMode mode) : r_(r) { SDL_SetRenderDrawBlendMode(r_, mode); }
  ~BlendGuard() { SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND); }
  BlendGuard(const BlendGuard&) = delete;
  BlendGuard& operator=(const BlendGuard&) = delete;

 private:
  SDL_Renderer* r_;
};

// 0xRRGGBB, as the draw cache keys its textures.
std::uint32_t Rgb(SDL_Color c) {
  return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

// One plain rectangle of a fill in the current draw colour. Large ones skip
// SDL's fill, which is slow in the software renderer (a full-screen shade
// costs 4-5 ms at 720p): they are blended straight into the target surface
// when the app owns it; elsewhere translucent ones are tiled from a texture
// of the colour at its alpha (SDL's per-pixel-alpha copy is about twice as
// fast as its blended fill).
void FillPart(SDL_Renderer* renderer, UiDrawCache* cache, SDL_Surface* target, const SDL_FRect& part, SDL_Color c) {
  constexpr float kFastFromArea = 64.0f * 64.0f;
  if (part.w * part.h < kFastFromArea || (c.a == 255 && !target)) {
    SDL_RenderFillRectF(renderer, &part);
    return;
  }
  SDL_Rect vp;
  SDL_RenderGetViewport(renderer, &vp);
  const int x0 = static_cast<int>(std::lround(part.x));
  const int y0 = static_cast<int>(std::lround(part.y));
  const int x1 = static_cast<int>(std::lround(part.x + part.w));
  const int y1 = static_cast<int>(std::lround(part.y + part.h));
  if (target) {
    SDL_Rect area{vp.x + x0, vp.y + y0, x1 - x0, y1 - y0};
    if (SDL_RenderIsClipEnabled(renderer)) {
      SDL_Rect clip;
      SDL_RenderGetClipRect(renderer, &clip);
      clip.x += vp.x;
      clip.y += vp.y;
      if (!SDL_IntersectRect(&area, &clip, &area)) return;
    }
    SDL_RenderFlush(renderer);  // what was queued before lies beneath
    if (BlendFill(target, area, c)) return;
  }
  SDL_Texture* tile = cache ? cache->Tile(renderer, Rgb(c), c.a) : nullptr;
  if (!tile) {
    SDL_RenderFillRectF(renderer, &part);
    return;
  }
  constexpr int kTile = UiDrawCache::kTileSize;
  for (int y = y0; y < y1; y += kTile) {
    for (int x = x0; x < x1; x += kTile) {
      const SDL_Rect src{0, 0, std::min(kTile, x1 - x), std::min(kTile, y1 - y)};
      const SDL_Rect dst{x, y, src.w, src.h};
      SDL_RenderCopy(renderer, tile, &src, &dst);
    }
  }
}

}  // namespace

void UiDraw::FillRect(Rect screen, Color color, float radius) const {
  if (color.a <= 0.0f || screen.w <= 0.0f || screen.h <= 0.0f) return;
  const Rect o = ToOutput(screen);
  const SDL_Color c = ToSdl(color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  // An opaque fill needs no blending; the software renderer then fills rows
  // directly instead of blending every pixel (several times faster).
  const BlendGuard blend(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  radius = std::min({radius, o.w * 0.5f, o.h * 0.5f});
  if (radius < 1.0f) {
    const SDL_FRect fr{o.x, o.y, o.w, o.h};
    FillPart(renderer_, cache_, target_, fr, c);
    return;
  }
  // Whole pixels, so the straight parts (plain rectangles, fast in every
  // renderer) and the corners (small triangle fans) meet without seams.
  const float x0 = std::round(o.x);
  const float y0 = std::round(o.y);
  const float x1 = std::round(o.x + o.w);
  const float y1 = std::round(o.y + o.h);
  const float r = std::min(std::round(radius), std::floor(std::min(x1 - x0, y1 - y0) * 0.5f));
  if (r < 1.0f) {
    const SDL_FRect fr{x0, y0, x1 - x0, y1 - y0};
    FillPart(renderer_, cache_, target_, fr, c);
    return;
  }
  SDL_Texture* disc = cache_ ? cache_->Disc(renderer_, static_cast<int>(r), Rgb(c)) : nullptr;
  if (!disc) {
    const SDL_FRect fr{x0, y0, x1 - x0, y1 - y0};
    FillPart(renderer_, cache_, target_, fr, c);
    return;
  }
  const SDL_FRect parts[3] = {
      {x0 + r, y0, x1 - x0 - 2.0f * r, y1 - y0},  // the middle column, full height
      {x0, y0 + r, r, y1 - y0 - 2.0f * r},        // left strip between the corners
      {x1 - r, y0 + r, r, y1 - y0 - 2.0f * r},    // right strip
  };
  for (const SDL_FRect& part : parts) {
    if (part.w > 0.0f && part.h > 0.0f) FillPart(renderer_, cache_, target_, part, c);
  }
  // The four corners are the quarters of the disc. (Drawing them as triangle
  // fans with SDL_RenderGeometry cost milliseconds a frame in the software
  // renderer, which blends every triangle through a scratch surface.)
  const int ri = static_cast<int>(r);
  SDL_SetTextureAlphaMod(disc, c.a);
  const int ix0 = static_cast<int>(x0);
  const int iy0 = static_cast<int>(y0);
  const int ix1 = static_cast<int>(x1) - ri;
  const int iy1 = static_cast<int>(y1) - ri;
  const SDL_Rect src[4] = {{0, 0, ri, ri}, {ri, 0, ri, ri}, {0, ri, ri, ri}, {ri, ri, ri, ri}};
  const SDL_Rect dst[4] = {{ix0, iy0, ri, ri}, {ix1, iy0, ri, ri}, {ix0, iy1, ri, ri}, {ix1, iy1, ri, ri}};
  for (int i = 0; i < 4; ++i) SDL_RenderCopy(renderer_, disc, &src[i], &dst[i]);
}

void UiDraw::DrawSprite(const Sprite& sprite, Rect screen, Color color, bool preserveAspect) const {
  if (!sprite.HasTexture() || color.a <= 0.0f || screen.w <= 0.0f || screen.h <= 0.0f) return;
  Rect r = screen;
  if (preserveAspect && sprite.width > 0 && sprite.height > 0) {
    const float aspect = static_cast<float>(sprite.width) / static_cast<float>(sprite.height);
    if (r.w / r.h > aspect) {
      const float w = r.h * aspect;
      r.x += (r.w - w) * 0.5f;
      r.w = w;
    } else {
      const float h = r.w / aspect;
      r.y += (r.h - h) * 0.5f;
      r.h = h;
    }
  }
  const Rect o = ToOutput(r);
  const SDL_Color c = ToSdl(color);
  if (scaled_ && scaled_->Draw(renderer_, sprite, WholePixels(SDL_FRect{o.x, o.y, o.w, o.h}), c)) return;
  SDL_Texture* texture = sprite.Texture();
  if (!texture) return;
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Icons are mostly drawn smaller than rasterized: filter them smoothly.
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(texture, &mode);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  const SDL_FRect dst{o.x, o.y, o.w, o.h};
  SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
  // Sprites are shared with the world renderer: leave them as they were.
  SDL_SetTextureScaleMode(texture, mode);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
}

void UiDraw::DrawTexture(SDL_Texture* texture, float outX, float outY, int w, int h) const {
  if (!texture || w <= 0 || h <= 0) return;
  // Whole pixels: text rasterized at its final size stays sharp.
  const SDL_Rect dst{static_cast<int>(std::lround(outX)), static_cast<int>(std::lround(outY)), w, h};
  SDL_RenderCopy(renderer_, texture, nullptr, &dst);
}

UiDraw::Clip::Clip(const UiDraw& draw, Rect screen) : draw_(draw) {
  const Rect o = draw.ToOutput(screen);
  const Rect vp = draw.viewport_;
  const float x0 = std::max(o.x, vp.x);
  const float y0 = std::max(o.y, vp.y);
  const float x1 = std::min(o.x + o.w, vp.x + vp.w);
  const float y1 = std::min(o.y + o.h, vp.y + vp.h);
  SDL_Rect clip = ToSdlRect({x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)});
  if (clip.w == 0 || clip.h == 0) clip = {0, 0, 1, 0};  // nothing visible
  SDL_RenderSetClipRect(draw.renderer_, &clip);
}

UiDraw::Clip::~Clip() { draw_.ClipToViewport(); }

void UiDraw::ClipToViewport() const {
  const SDL_Rect vp = ToSdlRect(viewport_);
  SDL_RenderSetClipRect(renderer_, &vp);
}

}  // namespace engine
