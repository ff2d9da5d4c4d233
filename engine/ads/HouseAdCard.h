// HouseAdCard: draws the house ad's "video", a full-screen animated card:
// the creative's body picture trying on its hats and neckwear in turn (each
// outfit pops on with a hop and a sparkle), the title, tagline and call to
// action, an "Ad" badge (and a test-ad note in test mode), the skip button or
// its countdown, and a progress bar with the seconds left.
//
// Layout in reference pixels of a 1920 × 1080 view, scaled uniformly like the
// UI canvas. Used only by HouseAdService; draws after the scenes, on the main
// thread.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/ui/TextTexture.h"

namespace engine {
class EngineContext;
class Renderer;
class Scene;
class UiDraw;
struct Sprite;
}  // namespace engine

namespace engine::ads {

struct HouseAdCreative;

struct HouseAdCardState {
  float elapsed = 0.0f;         // unscaled seconds since the video started
  float length = 1.0f;          // seconds
  float skippableAfter = 0.0f;  // seconds
  bool testMode = false;
};

class HouseAdCard {
 public:
  explicit HouseAdCard(EngineContext& engine);
  ~HouseAdCard();
  HouseAdCard(const HouseAdCard&) = delete;
  HouseAdCard& operator=(const HouseAdCard&) = delete;

  // The skip button's rectangle in view pixels (y up) for a view of `view` pixels.
  static Rect SkipRect(Vec2 view);

  void Draw(Renderer& renderer, const HouseAdCreative& creative, const HouseAdCardState& state);

 private:
  void DrawOutfitShow(const UiDraw& draw, const HouseAdCreative& creative, float elapsed) const;
  void DrawText(const UiDraw& draw, TextTexture& texture, const TextSpec& spec, Rect reference);

  EngineContext& engine_;
  // Owns the UI draw cache (the discs that rounded corners are cut from).
  std::unique_ptr<Scene> scratch_;
  // Layout of the current frame: output pixels per reference pixel and the
  // view-pixel origin of the reference area.
  float scale_ = 1.0f;
  Vec2 origin_;
  TextTexture title_;
  TextTexture tagline_;
  TextTexture callToAction_;
  TextTexture badge_;
  TextTexture testNote_;
  TextTexture skip_;
  TextTexture countdown_;
};

}  // namespace engine::ads
