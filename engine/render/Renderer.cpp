/*
 * Owns the SDL renderer and what it draws on: a window, or a plain surface when headless. Init
 * must succeed before the drawing calls. A frame then starts with BeginFrame, which refits the
 * 16:9 viewport and clears, and ends with Present. Screenshots are read back from the renderer and
 * encoded through a small in-memory stream, while fullscreen switching changes the window and
 * refits the viewport.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/FileReplace.h"
#include "engine/core/Log.h"
#include "engine/render/ScaledSprites.h"
#include "engine/render/X11Window.h"

namespace engine {

Renderer::Renderer() = default;

Renderer::~Renderer() {
  scaled_.reset();  // its textures go before the renderer
  // The renderer goes before the surface or window it draws on. Each pointer is checked because
  // Init may have stopped partway, leaving the cleanup to this destructor.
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
    // No accelerated renderer with vsync could be made, so SDL's software one is tried before
    // giving up.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    error_ = SDL_GetError();
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  // Asks the renderer what it really is, since both the headless path and the fallback above end
  // in software rendering.
  if (options.resizedCopies && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    scaled_ = std::make_unique<ScaledSprites>(renderer_);
  }
  UpdateViewport();
  return true;
}

void Renderer::UpdateViewport() {
  int w = 0;
  int h = 0;
  // Without a usable size the last viewport stays in force.
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  // Largest 16:9 rectangle that fits, centred; whole pixels so sprites stay crisp.
  const float aspect = 16.0f / 9.0f;
  float vw = static_cast<float>(w);
  // Fit to the width first, then to the height if that is too tall. For 1000 × 500 the first try
  // gives a height of 562, so the height becomes 500, the width 888, and the left bar 56 pixels.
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
  // Back to the whole output, because the fill below takes its rectangle relative to the current
  // viewport.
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
  // Restores the blending set in Init, which later drawing in the frame relies on.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::Present() {
  if (window_) SDL_RenderPresent(renderer_);
}

namespace {

// An SDL_RWops that appends to a string: the PNG is encoded in memory, so
// the file is written (and each write checked) in one place.
struct PngBuffer {
  std::string bytes;
  // Where the next write goes; it may lie before or past the end of bytes.
  std::size_t pos = 0;
};

Sint64 BufferSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<PngBuffer*>(rw->hidden.unknown.data1)->bytes.size()); }

// Any whence other than the two tested counts from the start. Only a negative result is refused;
// going past the end is allowed, and a later write fills the gap with zeros.
Sint64 BufferSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  auto* b = static_cast<PngBuffer*>(rw->hidden.unknown.data1);
  Sint64 base = 0;
  if (whence == RW_SEEK_CUR) base = static_cast<Sint64>(b->pos);
  if (whence == RW_SEEK_END) base = static_cast<Sint64>(b->bytes.size());
  const Sint64 to = base + offset;
  if (to < 0) return SDL_SetError("seek before the start of the PNG buffer");
  b->pos = static_cast<std::size_t>(to);
  return to;
}

// The stream is only written to, so a read reports nothing read.
size_t BufferRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t BufferWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* b = static_cast<PngBuffer*>(rw->hidden.unknown.data1);
  const std::size_t n = size * count;
  try {
    // Grows only when the write passes the end, so going back to overwrite keeps the bytes behind
    // it. With 8 bytes held and pos 4, writing 6 makes the size 10.
    if (b->pos + n > b->bytes.size()) b->bytes.resize(b->pos + n);
    std::memcpy(b->bytes.data() + b->pos, data, n);
  } catch (const std::bad_alloc&) {
    SDL_OutOfMemory();
    return 0;
  }
  b->pos += n;
  // SDL counts objects here, not bytes.
  return count;
}

int BufferClose(SDL_RWops* rw) {
  // Frees only the stream; the PngBuffer belongs to SaveScreenshot, which still needs its bytes
  // after the close.
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

bool Renderer::SaveScreenshot(const std::string& path) {
  const auto fail = [&path](const std::string& why) {
    LogError("screenshot: could not write " + path + ": " + why);
    return false;
  };
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return fail(SDL_GetError());
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return fail(SDL_GetError());
  PngBuffer png;
  bool encoded = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (encoded) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw) {
      rw->type = SDL_RWOPS_UNKNOWN;
      rw->size = BufferSize;
      rw->seek = BufferSeek;
      rw->read = BufferRead;
      rw->write = BufferWrite;
      rw->close = BufferClose;
      rw->hidden.unknown.data1 = &png;
    }
    // With freedst set, the save call closes the stream through BufferClose, so it must not be
    // touched or freed afterwards. The bytes stay in png.
    encoded = rw && IMG_SavePNG_RW(shot, rw, /*freedst=*/1) == 0 && !png.bytes.empty();
  }
  SDL_FreeSurface(shot);
  if (!encoded) return fail(std::string("PNG encoding failed: ") + SDL_GetError());
  std::string why;
  if (!ReplaceFile(path, png.bytes, &why)) return fail(why);
  return true;
}

void Renderer::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  if (fullscreen_) {
    SDL_Rect display;
    if (!x11::HasWindowManager(window_) && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
      // Nobody would grant desktop fullscreen (see X11Window.h): cover the
      // display with a borderless window instead, which the X server does
      // by itself.
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      // Position and size are saved before the window is changed, as they are what leaving
      // fullscreen restores.
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
      coveringDisplay_ = true;
    } else {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  } else if (coveringDisplay_) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    coveringDisplay_ = false;
  } else {
    SDL_SetWindowFullscreen(window_, 0);
  }
  UpdateViewport();
}

}  // namespace engine
