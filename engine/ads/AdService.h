// AdService: the platform's advertising service, with named placements.
// The game uses exactly four operations: initialize, ask whether a placement
// is ready, get a placement's content (which may or may not be a video that
// can be shown), and show that content with an optional result callback.
//
// One service per app, reached through EngineContext::ads (null when the
// platform has none). All calls on the main thread; the result callback runs
// on the frame loop, never inside Show itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace engine::ads {

enum class ShowResult { kFinished, kSkipped, kFailed };

// What a placement offers right now.
class PlacementContent {
 public:
  virtual ~PlacementContent() = default;
  virtual const std::string& placementId() const = 0;
  // True for video content that Show can play.
  virtual bool IsShowAdPlacementContent() const = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;

  // Starts the service; a repeated call with the same values is absorbed.
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsReady(const std::string& placementId) const = 0;
  // The placement's content; never null (content that cannot be shown says so).
  virtual std::shared_ptr<PlacementContent> GetPlacementContent(const std::string& placementId) = 0;
  // Shows the content over everything. `onResult` (may be empty) hears how it ended.
  virtual void Show(const std::shared_ptr<PlacementContent>& content,
                    std::function<void(ShowResult)> onResult = {}) = 0;
  // True while a video covers the game.
  virtual bool showing() const = 0;

  // Where a player taps to skip the video now showing: a rectangle in view
  // pixels (origin bottom-left, y up, the space of Touch::position). Nothing
  // while no video shows or while it cannot be skipped yet. A bot presses and
  // releases a finger at the rectangle's centre, exactly as a player would.
  virtual std::optional<Rect> SkipButton() const { return std::nullopt; }
};

// "finished", "skipped" or "failed" (reports and logs).
const char* ShowResultName(ShowResult result);

}  // namespace engine::ads
