// The ad service as a run's recording and its replay see it. Only the
// continuation video ("rewardedVideoInGame") can change a run: whether it is
// ready when the cat hits an obstacle, and how and when it ends. The
// recording service passes everything to the app's service and tells the
// recorder about those; the replay service answers from the recording. The
// other placements play no part in a run's outcome: a replay finds them never
// ready.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ads/AdService.h"
#include "engine/input/Input.h"

namespace engine {
class EngineContext;
}

namespace game {

class RunRecorder;
class RunReplayer;

class RecordingAdService final : public engine::ads::AdService {
 public:
  RecordingAdService(engine::ads::AdService& inner, RunRecorder& recorder) : inner_(inner), recorder_(recorder) {}

  void Initialize(const std::string& gameId, bool testMode) override { inner_.Initialize(gameId, testMode); }
  bool IsReady(const std::string& placementId) const override;
  std::shared_ptr<engine::ads::PlacementContent> GetPlacementContent(const std::string& placementId) override {
    return inner_.GetPlacementContent(placementId);
  }
  void Show(const std::shared_ptr<engine::ads::PlacementContent>& content,
            std::function<void(engine::ads::ShowResult)> onResult = {}) override;
  bool showing() const override { return inner_.showing(); }
  std::optional<engine::Rect> SkipButton() const override { return inner_.SkipButton(); }

 private:
  engine::ads::AdService& inner_;
  RunRecorder& recorder_;
};

class ReplayAdService final : public engine::ads::AdService {
 public:
  ReplayAdService(engine::EngineContext& engine, RunReplayer& replayer);
  ~ReplayAdService() override;

  void Initialize(const std::string& /*gameId*/, bool /*testMode*/) override {}
  bool IsReady(const std::string& placementId) const override;
  std::shared_ptr<engine::ads::PlacementContent> GetPlacementContent(const std::string& placementId) override;
  void Show(const std::shared_ptr<engine::ads::PlacementContent>& content,
            std::function<void(engine::ads::ShowResult)> onResult = {}) override;
  bool showing() const override { return static_cast<bool>(pending_); }

  // The continuation video ended as recorded (at the start of a frame).
  void Deliver(engine::ads::ShowResult result);
  void Reset();

 private:
  engine::EngineContext& engine_;
  RunReplayer& replayer_;
  std::function<void(engine::ads::ShowResult)> pending_;
  // What the game sees after a video began, for the rest of that frame (as
  // the app's service does): no touches.
  std::unique_ptr<engine::Input> blank_;
};

}  // namespace game
