// SurfaceBlend: a rectangle, translucent or opaque, blended straight into a
// 32-bit surface. SDL's software renderer blends fills pixel by pixel through
// generic code (a full-screen shade costs 2-5 ms at 720p); this loop does the
// same arithmetic two channels per multiply, vectorized, for about a tenth.
#pragma once

#include <SDL.h>

namespace engine {

// Blends `color` (its alpha is the coverage; 255 replaces) over `rect` of `target`, clipped
// to the surface. Only 32-bit surfaces with 8-bit channels and alpha (if any)
// in the top byte (ARGB8888, XRGB8888, ABGR8888, XBGR8888) are handled; the
// destination alpha is kept. Returns false, drawing nothing, for any other
// format. The caller flushes the renderer that draws into `target` first.
bool BlendFill(SDL_Surface* target, SDL_Rect rect, SDL_Color color);

}  // namespace engine
