/*
 * Draws a timed text bar straight to the renderer, without a canvas. Show stores the text and
 * resets the clock, and Draw starts the clock, paints the bar until the time is up, then clears
 * the text and releases its texture. The private scene supplies the draw cache that UiDraw needs.
 */
#include "engine/ui/NoticeBanner.h"

#include <SDL.h>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawCache.h"
#include "engine/ui/UiRenderer.h"

namespace engine {
namespace {

// Reference layout (1920 × 1080, y up): a bar across the top middle.
constexpr Rect kBar{260, 944, 1400, 100};
constexpr Color kBackground = Color::Hex(0x2B2540, 0.92f);
constexpr Color kInk = Color::Hex(0xFFF4E0);

}  // namespace

NoticeBanner::NoticeBanner(EngineContext& engine)
    : engine_(engine), scratch_(std::make_unique<Scene>(engine, "NoticeBanner", -1)) {}

NoticeBanner::~NoticeBanner() = default;

void NoticeBanner::Show(std::string text, float seconds) {
  text_ = std::move(text);
  seconds_ = seconds;
  // A negative value marks the clock as not started; the first Draw that gets past its checks sets
  // it, so time spent before then does not count.
  shownSince_ = -1.0;
}

void NoticeBanner::Draw(Renderer& renderer) {
  if (text_.empty() || !renderer.sdl()) return;
  const double now = engine_.time.unscaledTime();
  if (shownSince_ < 0.0) shownSince_ = now;
  if (now - shownSince_ > static_cast<double>(seconds_)) {
    text_.clear();
    texture_.Release();
    return;
  }
  const Rect vp = renderer.viewport();
  const Vec2 view{vp.w, vp.h};
  const float s = Canvas::ScaleFor(view);
  // Centres the reference view in the real one. At 2400 × 1080 the scale is 1 and the origin is
  // 240, so the bar starts at x = 500.
  const Vec2 origin{(view.x - Canvas::kReferenceWidth * s) * 0.5f, (view.y - Canvas::kReferenceHeight * s) * 0.5f};
  const Rect bar{origin.x + kBar.x * s, origin.y + kBar.y * s, kBar.w * s, kBar.h * s};
  const UiDraw draw(renderer.sdl(), vp, engine_.assets, now, &scratch_->System<UiDrawCache>(),
                    UiServicesOf(renderer, engine_));
  draw.ClipToViewport();
  draw.FillRect(bar, kBackground, 30 * s);
  TextSpec spec;
  spec.text = text_;
  spec.fontSize = 40;
  spec.bold = true;
  spec.color = kInk;
  spec.rich = false;
  spec.wrap = false;
  spec.align = HorizontalAlign::kCenter;
  spec.verticalAlign = VerticalAlign::kMiddle;
  texture_.Draw(draw, spec, bar, s);
  // Lifts the clip set above, which would otherwise stay on the renderer for later drawing.
  SDL_RenderSetClipRect(renderer.sdl(), nullptr);
}

}  // namespace engine
