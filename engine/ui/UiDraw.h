// UiDraw: the drawing primitives of the UI, in screen pixels of the game's
// view (origin bottom-left, y up), mapped into the renderer's letterboxed
// viewport. Used by the widgets' Draw methods during DrawUI.
#pragma once

#include <string>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class Assets;
class ScaledSprites;
class TextTexturePool;
class UiDrawCache;
class Fonts;
class RichTextSprites;
struct Sprite;

// What UI drawing may use beyond the renderer; each is optional.
struct UiDrawServices {
  ScaledSprites* scaled = nullptr;      // resized sprite copies, for renderers that scale in software
  SDL_Surface* target = nullptr;        // the surface drawn into when the app owns it (headless):
                                        // large fills are blended into it directly
  TextTexturePool* textPool = nullptr;  // rasterized texts kept for reuse
  Fonts* fonts = nullptr;               // the typefaces; without them no text is drawn
  const RichTextSprites* inlineSprites = nullptr;  // what <sprite…> tags show; without it, nothing
};

class UiDraw {
 public:
  // `cache` supplies the corner textures; without one corners stay square.
  UiDraw(SDL_Renderer* renderer, Rect viewport, const Assets* assets, double unscaledTime, UiDrawCache* cache,
         const UiDrawServices& services = {})
      : renderer_(renderer),
        viewport_(viewport),
        assets_(assets),
        time_(unscaledTime),
        cache_(cache),
        scaled_(services.scaled),
        target_(services.target),
        textPool_(services.textPool),
        fonts_(services.fonts),
        inlineSprites_(services.inlineSprites) {}

  SDL_Renderer* sdl() const { return renderer_; }
  const Assets* assets() const { return assets_; }
  double unscaledTime() const { return time_; }
  TextTexturePool* textPool() const { return textPool_; }
  Fonts* fonts() const { return fonts_; }
  const RichTextSprites* inlineSprites() const { return inlineSprites_; }
  Rect viewport() const { return viewport_; }

  // Screen rectangle (y up) → output rectangle (y down).
  Rect ToOutput(Rect screen) const {
    return {viewport_.x + screen.x, viewport_.y + viewport_.h - screen.y - screen.h, screen.w, screen.h};
  }

  // A flat rectangle; `radius` in screen pixels rounds its corners (cut from
  // a cached anti-aliased disc texture, the rest plain rectangles).
  void FillRect(Rect screen, Color color, float radius = 0.0f) const;
  // A sprite stretched over the rectangle, tinted by `color`; with
  // `preserveAspect` it is fitted inside and centred instead.
  void DrawSprite(const Sprite& sprite, Rect screen, Color color, bool preserveAspect) const;
  // A texture at an output position (y down), its own size, whole pixels.
  void DrawTexture(SDL_Texture* texture, float outX, float outY, int w, int h) const;

  // Limits drawing to the intersection of `screen` with the viewport until
  // the returned guard goes away.
  class Clip {
   public:
    Clip(const UiDraw& draw, Rect screen);
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

   private:
    const UiDraw& draw_;
  };
  // Limits drawing to the viewport.
  void ClipToViewport() const;

 private:
  SDL_Renderer* renderer_;
  Rect viewport_;
  const Assets* assets_;
  double time_;
  UiDrawCache* cache_;
  ScaledSprites* scaled_;
  SDL_Surface* target_;
  TextTexturePool* textPool_;
  Fonts* fonts_;
  const RichTextSprites* inlineSprites_;
};

}  // namespace engine
