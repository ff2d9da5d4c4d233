#include "engine/render/SurfaceBlend.h"

#include <cstdint>

namespace engine {

bool BlendFill(SDL_Surface* target, SDL_Rect rect, SDL_Color color) {
  if (!target || !target->format) return false;
  const Uint32 f = target->format->format;
  std::uint32_t red = 0;
  std::uint32_t blue = 0;
  if (f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_XRGB8888) {
    red = color.r;
    blue = color.b;
  } else if (f == SDL_PIXELFORMAT_ABGR8888 || f == SDL_PIXELFORMAT_XBGR8888) {
    red = color.b;  // the byte at bits 16-23 is blue here
    blue = color.r;
  } else {
    return false;
  }
  const SDL_Rect bounds{0, 0, target->w, target->h};
  SDL_Rect r;
  if (!SDL_IntersectRect(&rect, &bounds, &r) || color.a == 0) return true;

  // out = (d * (256 - a) + c * a) >> 8 with a in 1..256, the high and low
  // channels (bits 16-23 and 0-7) in one multiply, the middle one in another.
  const std::uint32_t a = color.a + (color.a >> 7);  // 255 -> 256
  const std::uint32_t inv = 256 - a;
  const std::uint32_t outerC = ((red << 16) | blue) * a;
  const std::uint32_t middleC = (static_cast<std::uint32_t>(color.g) << 8) * a;
  const bool locked = SDL_MUSTLOCK(target);
  if (locked && SDL_LockSurface(target) != 0) return false;
  auto* base = static_cast<std::uint8_t*>(target->pixels);
  // Bounds in locals: the pixel stores could alias an int in memory, which
  // would stop the compiler from vectorizing the row loop.
  const int top = r.y;
  const int bottom = r.y + r.h;
  const int left = r.x;
  const int width = r.w;
  const int pitch = target->pitch;
  if (color.a == 255) {
    const std::uint32_t packed = (red << 16) | (static_cast<std::uint32_t>(color.g) << 8) | blue;
    for (int y = top; y < bottom; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch) + left;
      for (int x = 0; x < width; ++x) row[x] = (row[x] & 0xFF000000u) | packed;
    }
    if (locked) SDL_UnlockSurface(target);
    return true;
  }
  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch) + left;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t d = row[x];
      const std::uint32_t outer = (((d & 0x00FF00FFu) * inv + outerC) >> 8) & 0x00FF00FFu;
      const std::uint32_t middle = (((d & 0x0000FF00u) * inv + middleC) >> 8) & 0x0000FF00u;
      row[x] = (d & 0xFF000000u) | outer | middle;
    }
  }
  if (locked) SDL_UnlockSurface(target);
  return true;
}

}  // namespace engine
