// HouseAdService: the advertising service of desktop builds, where no ad
// network runs. It serves the game's own "house ad": a full-screen animated
// card, drawn by the engine over everything, that behaves like a network's
// video for every caller of AdService.
//
// Placements. A placement loads its content loadSeconds (unscaled) after the
// service is initialized, and again after each of its shows ends. Placements
// named with AddPlacement start loading at initialization; any other
// placement starts the first time it is asked about. Before Initialize no
// placement is ready.
//
// Showing. Show plays the video for videoSeconds of unscaled time (the game
// may be paused beneath it). While it plays:
//   - EngineContext::input points at an empty input, so the game, its UI and
//     its hit tests see no touches and no keys; it stays so after the video
//     until every finger that was down has lifted, so a tap on the card never
//     reaches the game;
//   - the music group is ducked;
//   - after skippableAfter seconds a skip button appears (SkipButton() gives
//     its rectangle); a tap on it, or the menu key, ends the video as skipped.
// The video's end gives finished. In fail mode Show gives failed. The result
// callback runs on the frame loop (BeginFrame), never inside Show.
//
// Frame hooks, called by the app: BeginFrame right after the input snapshot,
// Draw right after the scenes are drawn. Main thread only.
//
// Bots and tests: showing() says a video covers the game; once SkipButton()
// gives a rectangle, press a finger at its centre on one frame and release
// it there on a later one (Input::PressFinger / ReleaseFinger on the app's
// input), as a player taps. Until then the video can only be waited out
// (videoElapsed() / videoLength()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdMode.h"
#include "engine/core/Math.h"
#include "engine/ads/AdService.h"

namespace engine {
class EngineContext;
class Input;
class Renderer;
}  // namespace engine

namespace engine::ads {

class HouseAdCard;

// What the card advertises. Sprite names are looked up in Assets when drawn;
// a missing sprite is simply not drawn.
struct HouseAdCreative {
  std::string title = "House ad";
  std::string tagline;
  std::string callToAction;
  // A body picture that tries the items on, standing on the card's stage:
  // its pivot at `bodyFeet` and `bodyHeight` tall, in reference pixels
  // (1920 × 1080, y up; the stage is a disc of radius 300 around (560, 540)).
  std::string bodySprite;
  Vec2 bodyFeet{560, 318};
  float bodyHeight = 430;
  // The body's anchors (Sprite::anchors) where the items go; an item whose
  // anchor the body lacks is not drawn.
  std::string hatAnchor;
  std::string neckwearAnchor;
  std::string overlayAnchor;
  std::string overlaySprite;           // drawn at overlayAnchor, over the body and under the items
  std::vector<std::string> hats;       // cycled at hatAnchor
  std::vector<std::string> neckwear;   // cycled at neckwearAnchor
  // Hats and neckwear are drawn at the body's world scale times this (a
  // body picture drawn larger than the one the items were made for).
  float itemScale = 1.0f;
  float outfitSeconds = 1.6f;          // how long each outfit stays on
};

class HouseAdService final : public AdService {
 public:
  HouseAdService(EngineContext& engine, AdMode mode);
  ~HouseAdService() override;
  HouseAdService(const HouseAdService&) = delete;
  HouseAdService& operator=(const HouseAdService&) = delete;

  // AdService.
  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady(const std::string& placementId) const override;
  std::shared_ptr<PlacementContent> GetPlacementContent(const std::string& placementId) override;
  void Show(const std::shared_ptr<PlacementContent>& content, std::function<void(ShowResult)> onResult = {}) override;
  bool showing() const override { return playing_ != nullptr; }
  std::optional<Rect> SkipButton() const override;

  // Set-up, before or after Initialize.
  void AddPlacement(std::string placementId);
  void SetCreative(HouseAdCreative creative) { creative_ = std::move(creative); }
  const HouseAdCreative& creative() const { return creative_; }

  // Changes the mode at once (tests and testers): the timing applies to the
  // next load and the next show; kOff makes every placement unready.
  void SetMode(AdMode mode);
  AdMode mode() const { return mode_; }
  const HouseAdTiming& timing() const { return timing_; }
  // Replaces the mode's timing until the next SetMode (tests that need, say,
  // a video longer than a countdown). Applies to the next load and show.
  void SetTiming(const HouseAdTiming& timing) { timing_ = timing; }

  bool initialized() const { return initialized_; }
  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }

  // The video now showing: its placement ("" when none), seconds played and length.
  const std::string& showingPlacement() const;
  float videoElapsed() const;
  float videoLength() const;
  bool skippable() const;
  // Videos started for a placement since the service was made (failed shows do not count).
  int showCount(std::string_view placementId) const;
  // The game's input is withheld this frame (a video shows, or a finger from it is still down).
  bool blockingInput() const { return blocking_; }

  // App hooks. `deviceInput` is the app's real input, already snapshot for this frame.
  void BeginFrame(Input& deviceInput);
  void Draw(Renderer& renderer);
  // While a card is up it paints every pixel of the viewport with an opaque
  // backdrop, so whatever the scenes would draw beneath it cannot be seen.
  bool coversScreen() const { return playing_ != nullptr; }

 private:
  struct Placement;
  class Content;
  struct Playing;

  // Asking about a placement starts its loading, also through the const query.
  Placement& PlacementFor(const std::string& placementId) const;
  const Placement* FindPlacement(std::string_view placementId) const;
  void StartLoading(Placement& placement) const;
  void Advance(float dt);
  void HandleTaps(const Input& deviceInput);
  void EndVideo(ShowResult result);
  void Deliver(std::function<void(ShowResult)> onResult, ShowResult result);

  EngineContext& engine_;
  AdMode mode_;
  HouseAdTiming timing_;
  HouseAdCreative creative_;
  bool initialized_ = false;
  std::string gameId_;
  bool testMode_ = false;
  mutable std::vector<std::unique_ptr<Placement>> placements_;
  std::unique_ptr<Playing> playing_;
  // Results due at the next BeginFrame (failed shows), in order.
  std::vector<std::pair<std::function<void(ShowResult)>, ShowResult>> due_;
  std::unique_ptr<Input> blankInput_;
  Input* deviceInput_ = nullptr;
  bool blocking_ = false;
  float musicGainBefore_ = 1.0f;
  std::unique_ptr<HouseAdCard> card_;
};

}  // namespace engine::ads
