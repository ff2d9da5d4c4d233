/*
 * Paints one frame of the full-screen ad from the creative and the elapsed time it is handed. It
 * stores no animation state: every movement is computed from that time, so a frame may be dropped
 * or repeated without harm. Draw first works out scale_ and origin_ for the current view, and
 * DrawText and DrawOutfitShow read them, so those two must run from inside Draw. Layers go down
 * back to front: backdrop, card, outfit show, texts, top bar and progress bar. SkipRect uses the
 * same constants and scaling as the drawn button, so the tap area follows the picture.
 */
#include "engine/ads/HouseAdCard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads/HouseAdService.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/render/Assets.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawCache.h"
#include "engine/ui/UiRenderer.h"

namespace engine::ads {
namespace {

constexpr float kPi = 3.14159265f;

// Palette: a dusk-plum backdrop so the cream card reads as "not the game".
constexpr Color kBackdrop = Color::Hex(0x2B2540);
constexpr Color kBackdropGlow = Color::Hex(0x3A3358);
constexpr Color kTrack = Color::Hex(0x4A4270);
constexpr Color kCard = Color::Hex(0xFFF4E0);
constexpr Color kInk = Color::Hex(0x3B2F3F);
constexpr Color kSkyDisc = Color::Hex(0xBFE3F2);
constexpr Color kGrass = Color::Hex(0x6FAE52);
constexpr Color kGold = Color::Hex(0xF2B33D);
constexpr Color kLight = Color::Hex(0xFFF4E0);

// Reference layout (1920 × 1080, y up).
constexpr Rect kCardRect{210, 150, 1500, 780};
constexpr Vec2 kStageCentre{560, 540};
constexpr float kStageRadius = 300;
constexpr Rect kSkipRect{1640, 982, 240, 72};
constexpr Rect kBar{210, 72, 1500, 18};

float ScaleOf(Vec2 view) { return Canvas::ScaleFor(view); }
// Centres the reference area, splitting what is left over evenly between opposite sides. With s =
// 0.5 in a 1000 × 540 view, x is (1000 - 960) * 0.5 = 20 and y is 0.
Vec2 OriginOf(Vec2 view, float s) {
  return {(view.x - Canvas::kReferenceWidth * s) * 0.5f, (view.y - Canvas::kReferenceHeight * s) * 0.5f};
}
Rect ToView(Rect ref, float s, Vec2 origin) { return {origin.x + ref.x * s, origin.y + ref.y * s, ref.w * s, ref.h * s}; }

// Rounds up, so a countdown shows 1 until its time is really over, and never goes below 0. The
// small subtraction absorbs float error: 3.00005 gives 3, not 4.
int SecondsLeft(float seconds) { return std::max(0, static_cast<int>(std::ceil(seconds - 1e-4f))); }

// Null means "draw nothing" to the callers; the name is checked with HasSprite first, so GetSprite
// is asked only for sprites that exist.
const Sprite* FindSprite(const Assets* assets, const std::string& name) {
  if (!assets || name.empty() || !assets->HasSprite(name)) return nullptr;
  return assets->GetSprite(name);
}

// A disc of `radius` view pixels around `centre`.
void Disc(const UiDraw& draw, Vec2 centre, float radius, Color color) {
  // A square whose corner radius is half its side comes out as a circle.
  draw.FillRect({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, color, radius);
}

}  // namespace

HouseAdCard::HouseAdCard(EngineContext& engine)
    : engine_(engine), scratch_(std::make_unique<Scene>(engine, "HouseAdCard", -1)) {}

// Defined here because the header only forward-declares Scene, and unique_ptr needs the complete
// type to delete it.
HouseAdCard::~HouseAdCard() = default;

// Static and independent of scale_ and origin_, so it gives the right answer even before the first
// Draw.
Rect HouseAdCard::SkipRect(Vec2 view) {
  const float s = ScaleOf(view);
  return ToView(kSkipRect, s, OriginOf(view, s));
}

void HouseAdCard::DrawText(const UiDraw& draw, TextTexture& texture, const TextSpec& spec, Rect reference) {
  texture.Draw(draw, spec, ToView(reference, scale_, origin_), scale_);
}

void HouseAdCard::Draw(Renderer& renderer, const HouseAdCreative& creative, const HouseAdCardState& state) {
  if (!renderer.sdl()) return;
  const Rect vp = renderer.viewport();
  const Vec2 view{vp.w, vp.h};
  // Worked out anew each frame, so a resized view takes effect at once; nothing may be drawn
  // through R, P or DrawText before these two are set.
  scale_ = ScaleOf(view);
  origin_ = OriginOf(view, scale_);
  // The draw object lives for one frame, while the cache inside scratch_ is kept between frames.
  // Unscaled time keeps it independent of the game's time scale.
  const UiDraw draw(renderer.sdl(), vp, engine_.assets, engine_.time.unscaledTime(),
                    &scratch_->System<UiDrawCache>(),
                    UiServicesOf(renderer, engine_));
  draw.ClipToViewport();
  const float t = state.elapsed;
  // R and P convert positions only from reference to view pixels; bare lengths such as radii must
  // be multiplied by scale_ at the call.
  const auto R = [this](Rect ref) { return ToView(ref, scale_, origin_); };
  const auto P = [this](Vec2 ref) { return Vec2{origin_.x + ref.x * scale_, origin_.y + ref.y * scale_}; };

  // Backdrop with three slow glows, so the card is plainly alive.
  draw.FillRect({0, 0, view.x, view.y}, kBackdrop);
  // The three glows sway with different periods, about 10.5, 7.9 and 12.6 seconds, so they do not
  // move in step.
  Disc(draw, P({180 + 40 * std::sin(t * 0.6f), 900}), 260 * scale_, kBackdropGlow);
  Disc(draw, P({1760, 220 + 36 * std::sin(t * 0.8f + 1.0f)}), 330 * scale_, kBackdropGlow);
  Disc(draw, P({1460 + 30 * std::cos(t * 0.5f), 1040}), 170 * scale_, kBackdropGlow);

  // The card.
  draw.FillRect(R(kCardRect), kCard, 56 * scale_);
  Disc(draw, P(kStageCentre), kStageRadius * scale_, kSkyDisc);
  DrawOutfitShow(draw, creative, t);

  TextSpec title;
  title.text = creative.title;
  title.fontSize = 120;
  title.bold = true;
  title.color = kInk;
  title.wrap = false;
  title.rich = false;
  title.verticalAlign = VerticalAlign::kMiddle;
  DrawText(draw, title_, title, {920, 640, 740, 170});

  TextSpec tagline;
  tagline.text = creative.tagline;
  tagline.fontSize = 52;
  tagline.color = kInk;
  tagline.rich = false;
  DrawText(draw, tagline_, tagline, {920, 440, 740, 190});

  if (!creative.callToAction.empty()) {
    // The radius of 58 is half the height of 116, which makes the ends fully round. An empty call
    // to action leaves out both button and text.
    draw.FillRect(R({920, 290, 600, 116}), kGrass, 58 * scale_);
    TextSpec cta;
    cta.text = creative.callToAction;
    cta.fontSize = 44;
    cta.bold = true;
    cta.color = kLight;
    cta.rich = false;
    cta.wrap = false;
    cta.align = HorizontalAlign::kCenter;
    cta.verticalAlign = VerticalAlign::kMiddle;
    DrawText(draw, callToAction_, cta, {920, 290, 600, 116});
  }

  // Top bar: the "Ad" badge, the test note, the skip button or its countdown.
  draw.FillRect(R({40, 986, 116, 64}), kGold, 32 * scale_);
  TextSpec badge;
  badge.text = "Ad";
  badge.fontSize = 38;
  badge.bold = true;
  badge.color = kInk;
  badge.rich = false;
  badge.wrap = false;
  badge.align = HorizontalAlign::kCenter;
  badge.verticalAlign = VerticalAlign::kMiddle;
  DrawText(draw, badge_, badge, {40, 986, 116, 64});
  if (state.testMode) {
    TextSpec note;
    note.text = "Test ad: no real advertiser";
    note.fontSize = 36;
    note.color = kLight;
    note.rich = false;
    note.wrap = false;
    note.verticalAlign = VerticalAlign::kMiddle;
    DrawText(draw, testNote_, note, {184, 986, 900, 64});
  }

  // The same comparison as HouseAdService::skippable, so the button changes its look when taps on
  // it start to count.
  const bool canSkip = t >= state.skippableAfter;
  TextSpec skip;
  skip.rich = false;
  skip.wrap = false;
  skip.align = HorizontalAlign::kCenter;
  skip.verticalAlign = VerticalAlign::kMiddle;
  if (canSkip) {
    draw.FillRect(R(kSkipRect), kCard, 36 * scale_);
    skip.text = "Skip";
    skip.fontSize = 42;
    skip.bold = true;
    skip.color = kInk;
  } else {
    draw.FillRect(R(kSkipRect), kTrack, 36 * scale_);
    // With skippableAfter at 5 and 3.2 seconds elapsed, 1.8 are left and the text reads "Skip in
    // 2".
    skip.text = "Skip in " + std::to_string(SecondsLeft(state.skippableAfter - t));
    skip.fontSize = 36;
    skip.color = kLight;
  }
  DrawText(draw, skip_, skip, kSkipRect);

  // Progress and the seconds left.
  const float progress = state.length > 0 ? std::clamp(t / state.length, 0.0f, 1.0f) : 1.0f;
  draw.FillRect(R(kBar), kTrack, 9 * scale_);
  // At 3 of 12 seconds progress is 0.25 and the fill is 1500 * 0.25 = 375 reference pixels wide. A
  // length of zero or less counts as full, which avoids dividing by it.
  if (progress > 0) draw.FillRect(R({kBar.x, kBar.y, kBar.w * progress, kBar.h}), kGold, 9 * scale_);
  TextSpec countdown;
  countdown.text = "Ends in " + std::to_string(SecondsLeft(state.length - t));
  countdown.fontSize = 34;
  countdown.color = kLight;
  countdown.rich = false;
  countdown.wrap = false;
  countdown.align = HorizontalAlign::kRight;
  countdown.verticalAlign = VerticalAlign::kMiddle;
  // The box spans x 1310 to 1710, so the right-aligned text ends flush with the bar.
  DrawText(draw, countdown_, countdown, {kBar.x + kBar.w - 400, 98, 400, 46});
}

// Time is cut into steps of one outfit each: step chooses the items, and sinceChange, the seconds
// within the step, drives hop, pop and sparkles. At 4 seconds with 1.5 per outfit, step is 2 and
// sinceChange is 1. Without a usable body sprite nothing is drawn, since items hang on its
// anchors.
void HouseAdCard::DrawOutfitShow(const UiDraw& draw, const HouseAdCreative& creative, float elapsed) const {
  const Sprite* body = FindSprite(draw.assets(), creative.bodySprite);
  if (!body || body->height <= 0) return;
  // The floor of 0.05 seconds keeps the division below from meeting zero or a negative duration.
  const float outfit = creative.outfitSeconds > 0.05f ? creative.outfitSeconds : 0.05f;
  const int step = static_cast<int>(elapsed / outfit);
  const float sinceChange = elapsed - static_cast<float>(step) * outfit;

  // A hop as each outfit goes on, and a soft shadow that shrinks with it.
  const float hopShare = std::min(1.0f, sinceChange / 0.36f);
  // Half a sine wave over 0.36 seconds: up to 46 reference pixels at 0.18 seconds, then down
  // again. hopShare stops at 1, so the body rests until the next outfit.
  const float hop = 46.0f * std::sin(kPi * hopShare) * scale_;
  const Vec2 feet{origin_.x + creative.bodyFeet.x * scale_, origin_.y + creative.bodyFeet.y * scale_};
  // (The body picture has a little air below the paws: the shadow sits up into it.)
  const float shadowW = (250.0f - 0.9f * hop / scale_) * scale_;
  // Dividing hop by scale_ brings it back to reference pixels; at the top of the hop the width is
  // 250 - 41.4 = 208.6. The shadow stays at the feet and does not rise with the body.
  draw.FillRect({feet.x - shadowW * 0.5f, feet.y + 10 * scale_, shadowW, 34 * scale_}, Color::Hex(0x3B2F3F, 0.16f),
                17 * scale_);

  const float k = creative.bodyHeight * scale_ / static_cast<float>(body->height);  // view px per sprite px
  // Anchors are given in world units, so this factor places them. A 500-pixel body with bodyHeight
  // 600 at scale 0.5 gives k = 0.6, and with 100 pixels per unit a unit is 60 view pixels.
  const float unit = body->pixelsPerUnit * k;                                // view px per world unit
  const Vec2 pivot{feet.x, feet.y + hop};
  const float bw = static_cast<float>(body->width) * k;
  const float bh = static_cast<float>(body->height) * k;
  // Shifting the rectangle by the pivot's share of its size puts the pivot exactly on the feet
  // point.
  draw.DrawSprite(*body, {pivot.x - body->pivot.x * bw, pivot.y - body->pivot.y * bh, bw, bh}, Color::White(), false);

  // An item sits with its own pivot on the body's anchor, at the body's scale.
  const auto place = [&](const std::string& spriteName, const std::string& anchor, float size) -> const Vec2* {
    const Sprite* item = FindSprite(draw.assets(), spriteName);
    const Vec2* at = anchor.empty() ? nullptr : body->FindAnchor(anchor);
    // The anchor is returned even when the item's sprite is missing, so the sparkles still have a
    // place to burst from.
    if (!item || !at || item->pixelsPerUnit <= 0) return at;
    const Vec2 q{pivot.x + at->x * unit, pivot.y + at->y * unit};
    // Dividing by the item's own pixelsPerUnit gives its size in world units, so art of a
    // different resolution still fits the body.
    const float w = static_cast<float>(item->width) / item->pixelsPerUnit * unit * size;
    const float h = static_cast<float>(item->height) / item->pixelsPerUnit * unit * size;
    draw.DrawSprite(*item, {q.x - item->pivot.x * w, q.y - item->pivot.y * h, w, h}, Color::White(), false);
    return at;
  };
  // Items start at 1.3 times their size and settle to 1 within 0.22 seconds; the overlay below is
  // drawn at a fixed size and does not pop.
  const float pop = creative.itemScale * (1.0f + 0.3f * (1.0f - std::min(1.0f, sinceChange / 0.22f)));
  place(creative.overlaySprite, creative.overlayAnchor, 1.0f);
  const auto pick = [step](const std::vector<std::string>& list, int offset) -> std::string {
    if (list.empty()) return {};
    const auto n = static_cast<int>(list.size());
    // The second modulo keeps the index in range even if the sum is negative. In a list of four,
    // step 3 gives 3 with offset 0 and (3 + 6) % 4 = 1 with offset 6.
    return list[static_cast<std::size_t>(((step + offset) % n + n) % n)];
  };
  const Vec2* hatAt = place(pick(creative.hats, 0), creative.hatAnchor, pop);
  // Neckwear advances at a different stride, so the pairs keep changing.
  place(pick(creative.neckwear, step * 2), creative.neckwearAnchor, pop);

  // Sparkles burst from the hat as the outfit changes.
  const float burst = sinceChange / 0.5f;
  // hatAt is null when the body lacks the hat anchor; after half a second the burst is over.
  if (hatAt && burst < 1.0f) {
    const Vec2 centre{pivot.x + hatAt->x * unit, pivot.y + hatAt->y * unit + 30 * scale_};
    for (int i = 0; i < 6; ++i) {
      // Six discs 60 degrees apart fly from 70 out to 200 reference pixels while they shrink and
      // fade; halfway they are at 135 with radius 8.
      const float angle = static_cast<float>(i) * (2 * kPi / 6) + 0.35f;
      const float dist = (70 + 130 * burst) * scale_;
      const float radius = 16 * (1 - burst) * scale_;
      Disc(draw, {centre.x + std::cos(angle) * dist, centre.y + std::sin(angle) * dist}, radius,
           Color::Hex(0xF2B33D, 1 - burst));
    }
  }
}

}  // namespace engine::ads
