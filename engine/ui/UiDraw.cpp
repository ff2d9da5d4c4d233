#include "engine/ui/UiDraw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Sprite.h"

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

}  // namespace

void UiDraw::FillRect(Rect screen, Color color, float radius) const {
  if (color.a <= 0.0f || screen.w <= 0.0f || screen.h <= 0.0f) return;
  const Rect o = ToOutput(screen);
  const SDL_Color c = ToSdl(color);
  radius = std::min({radius, o.w * 0.5f, o.h * 0.5f});
  if (radius < 0.5f) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    const SDL_FRect fr{o.x, o.y, o.w, o.h};
    SDL_RenderFillRectF(renderer_, &fr);
    return;
  }
  // A convex outline: each corner an arc, walked clockwise (in y-down output
  // space) from the top-left corner. Then a fan from the centre fills it,
  // and a one-pixel ring fading to transparent smooths the edge.
  const int segments = std::clamp(static_cast<int>(radius * 0.5f), 3, 16);
  const float kHalfPi = 1.5707963f;
  struct Corner {
    float cx, cy, start;
  };
  const Corner corners[4] = {
      {o.x + radius, o.y + radius, 2.0f * kHalfPi},            // top-left: from 180°
      {o.x + o.w - radius, o.y + radius, 3.0f * kHalfPi},      // top-right: from 270°
      {o.x + o.w - radius, o.y + o.h - radius, 0.0f},          // bottom-right: from 0°
      {o.x + radius, o.y + o.h - radius, kHalfPi},             // bottom-left: from 90°
  };
  std::vector<SDL_FPoint> dirs;
  std::vector<SDL_FPoint> centres;
  dirs.reserve(static_cast<std::size_t>(4 * (segments + 1)));
  for (const Corner& k : corners) {
    for (int s = 0; s <= segments; ++s) {
      const float a = k.start + kHalfPi * static_cast<float>(s) / static_cast<float>(segments);
      dirs.push_back({std::cos(a), std::sin(a)});
      centres.push_back({k.cx, k.cy});
    }
  }
  const std::size_t n = dirs.size();
  std::vector<SDL_Vertex> v;
  v.reserve(1 + 2 * n);
  SDL_Color clear = c;
  clear.a = 0;
  v.push_back({{o.x + o.w * 0.5f, o.y + o.h * 0.5f}, c, {0, 0}});
  const float inner = radius - 0.5f;
  const float outer = radius + 0.5f;
  for (std::size_t i = 0; i < n; ++i) {
    v.push_back({{centres[i].x + dirs[i].x * inner, centres[i].y + dirs[i].y * inner}, c, {0, 0}});
  }
  for (std::size_t i = 0; i < n; ++i) {
    v.push_back({{centres[i].x + dirs[i].x * outer, centres[i].y + dirs[i].y * outer}, clear, {0, 0}});
  }
  std::vector<int> idx;
  idx.reserve(9 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const int a = static_cast<int>(1 + i);
    const int b = static_cast<int>(1 + (i + 1) % n);
    const int oa = static_cast<int>(1 + n + i);
    const int ob = static_cast<int>(1 + n + (i + 1) % n);
    idx.insert(idx.end(), {0, a, b, a, oa, ob, a, ob, b});
  }
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                     static_cast<int>(idx.size()));
}

void UiDraw::DrawSprite(const Sprite& sprite, Rect screen, Color color, bool preserveAspect) const {
  if (!sprite.texture || color.a <= 0.0f || screen.w <= 0.0f || screen.h <= 0.0f) return;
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
  SDL_SetTextureColorMod(sprite.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(sprite.texture, c.a);
  SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
  // Icons are mostly drawn smaller than rasterized: filter them smoothly.
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(sprite.texture, &mode);
  SDL_SetTextureScaleMode(sprite.texture, SDL_ScaleModeLinear);
  const SDL_FRect dst{o.x, o.y, o.w, o.h};
  SDL_RenderCopyF(renderer_, sprite.texture, nullptr, &dst);
  // Sprites are shared with the world renderer: leave them as they were.
  SDL_SetTextureScaleMode(sprite.texture, mode);
  SDL_SetTextureColorMod(sprite.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(sprite.texture, 255);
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
