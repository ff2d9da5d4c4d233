// Renderer: the SDL2 renderer behind the game's view, in a window or into an
// offscreen software surface when headless. Knows the letterboxed 16:9
// viewport and saves screenshots.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace engine {

class ScaledSprites;

class Renderer {
 public:
  struct Options {
    bool headless = true;
    int width = 1280;   // window or offscreen size in pixels
    int height = 720;
    std::string title;  // the window's title
    // With SDL's software renderer, draw big scaled sprites from copies
    // resampled to their drawn size (see ScaledSprites).
    bool resizedCopies = true;
  };

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Returns false, with SDL's reason in error(), when no window or renderer could be made.
  [[nodiscard]] bool Init(const Options& options);
  const std::string& error() const { return error_; }

  SDL_Renderer* sdl() const { return renderer_; }
  SDL_Window* window() const { return window_; }
  bool headless() const { return window_ == nullptr; }

  // The 16:9 area of the output the game draws into, in output pixels
  // (y down, as SDL has it); bars fill the rest.
  Rect viewport() const { return viewport_; }
  // Recomputes the viewport from the output size (after a resize).
  void UpdateViewport();

  void BeginFrame(Color clear);
  void Present();
  // Saves what was drawn this frame as PNG: encoded in memory, then written
  // to a temporary file beside `path` and renamed over it, every step
  // checked. Returns false with one logged line; `path` is then untouched.
  [[nodiscard]] bool SaveScreenshot(const std::string& path);

  // Desktop fullscreen, or back to the window. Without a window manager on
  // X11 a borderless window covering the display stands in for it.
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }

  // The offscreen surface drawn into when headless (null with a window).
  SDL_Surface* offscreenTarget() const { return target_; }
  // Resized copies of sprites, when this renderer scales in software (null otherwise).
  ScaledSprites* scaledSprites() const { return scaled_.get(); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* target_ = nullptr;  // headless only
  Rect viewport_{0, 0, 1280, 720};
  std::string error_;
  bool fullscreen_ = false;
  bool coveringDisplay_ = false;  // fullscreen as a borderless window over the display
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed_;  // where the window was before it covered the display
  std::unique_ptr<ScaledSprites> scaled_;
};

}  // namespace engine
