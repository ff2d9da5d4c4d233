/*
 * Paints a scene's widgets over whatever the SDL renderer already holds, back to front. DrawUI
 * builds one UiDraw for the pass, and ForEachUiObject then hands its callback each shown object
 * with a resolved frame. The callback draws that object completely before the walk goes on, so
 * children cover their parents. Which widget wears the focus ring is asked of UiEventSystem once,
 * before the walk.
 */
#include "engine/ui/UiRenderer.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextSprites.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/TextTexturePool.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawCache.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiTraversal.h"

namespace engine {

UiDrawServices UiServicesOf(Renderer& renderer, EngineContext& engine) {
  return {renderer.scaledSprites(), renderer.offscreenTarget(), &engine.Shared<TextTexturePool>(),
          &engine.Shared<Fonts>(), &engine.Shared<RichTextSprites>()};
}

namespace {

// A halo behind the focused widget: it shows as a ring around the widget's
// own shape (pill, circle or field), whatever colour the widget has.
void DrawFocusRing(const UiDraw& draw, const SceneObject& o, const UiFrame& frame) {
  constexpr float kRing = 9.0f;  // reference pixels
  constexpr Color kOuter = Color::Hex(0x1F1A14);
  constexpr Color kInner = Color::Hex(0xFFF6E0);
  const Image* image = o.Get<Image>();
  // Without a picture of its own (a slider) the ring is a pill.
  const float radius =
      image ? image->cornerRadius * frame.scale.y : std::min(frame.rect.w, frame.rect.h) * 0.5f;
  // With scale.y at 2, outer is 36 pixels and inner is 18, which leaves an 18-pixel dark band
  // around an 18-pixel light one.
  const float outer = 2.0f * kRing * frame.scale.y;
  const float inner = kRing * frame.scale.y;
  const Rect& r = frame.rect;
  // The dark fill comes first because the light one covers its middle. A rounded corner grows by
  // the same margin to stay concentric (radius 20 with outer 36 gives 56), while a radius of 0
  // stays square.
  draw.FillRect({r.x - outer, r.y - outer, r.w + 2 * outer, r.h + 2 * outer}, kOuter, radius > 0 ? radius + outer : 0);
  draw.FillRect({r.x - inner, r.y - inner, r.w + 2 * inner, r.h + 2 * inner}, kInner, radius > 0 ? radius + inner : 0);
}

}  // namespace

void DrawUI(Renderer& renderer, Scene& scene) {
  SDL_Renderer* sdl = renderer.sdl();
  if (!sdl) return;
  const Rect vp = renderer.viewport();
  EngineContext& ctx = scene.engine();
  const UiDraw draw(sdl, vp, ctx.assets, ctx.time.unscaledTime(), &scene.System<UiDrawCache>(),
                    UiServicesOf(renderer, ctx));
  draw.ClipToViewport();
  const SceneObject* ring = scene.System<UiEventSystem>().focusRingTarget();
  // Within one object: the focus ring, background, then slider or input, then text.
  ForEachUiObject(scene, {vp.w, vp.h}, [&](SceneObject& o, const UiFrame& frame) {
    const auto& components = o.Components();
    if (components.empty()) return;
    // Drawn before the object's own images, which then cover the middle and leave only the rim
    // visible. With no focus target, ring is null and matches no object.
    if (&o == ring) DrawFocusRing(draw, o, frame);
    // Only images take the tint. Without an enabled Button it stays white.
    Color tint = Color::White();
    if (const Button* b = o.Get<Button>(); b && b->enabled()) tint = b->CurrentTint();
    // Separate passes make the layering independent of the order in which components were added: a
    // Label added before an Image still ends up on top of it.
    for (const auto& c : components) {
      if (const auto* image = dynamic_cast<const Image*>(c.get()); image && image->enabled()) {
        image->Draw(draw, frame, tint);
      }
    }
    for (const auto& c : components) {
      if (!c->enabled()) continue;
      if (const auto* slider = dynamic_cast<const Slider*>(c.get())) slider->Draw(draw, frame);
      if (auto* input = dynamic_cast<TextInput*>(c.get())) input->Draw(draw, frame);
    }
    for (const auto& c : components) {
      if (auto* label = dynamic_cast<Label*>(c.get()); label && label->enabled()) label->Draw(draw, frame);
    }
  });
  // The clip belongs to the SDL renderer and outlasts this call, so without the reset later
  // drawing would stay confined to the viewport.
  SDL_RenderSetClipRect(sdl, nullptr);
}

}  // namespace engine
