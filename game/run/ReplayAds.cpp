/*
 * Puts the continuation video on record while a run is played, and answers for it from the record
 * while one is replayed. In a recording, the readiness answer and the video's end come from the
 * app's service and are copied to the recorder on their way to the game. In a replay, Show only
 * parks the game's callback, and Deliver runs it when the replayer reaches the recorded ending.
 * Calls the recording cannot account for are reported as divergences.
 */
#include "game/run/ReplayAds.h"

#include "engine/core/EngineContext.h"
#include "game/ads/HouseAds.h"
#include "game/run/RunReplay.h"

namespace game {
namespace {

protocol::ReplayAdResult ToReplay(engine::ads::ShowResult r) {
  switch (r) {
    case engine::ads::ShowResult::kFinished: return protocol::ReplayAdResult::kFinished;
    case engine::ads::ShowResult::kSkipped: return protocol::ReplayAdResult::kSkipped;
    case engine::ads::ShowResult::kFailed: return protocol::ReplayAdResult::kFailed;
  }
  return protocol::ReplayAdResult::kFailed;
}

class ReplayContent final : public engine::ads::PlacementContent {
 public:
  explicit ReplayContent(std::string id) : id_(std::move(id)) {}
  const std::string& placementId() const override { return id_; }
  bool IsShowAdPlacementContent() const override { return id_ == kContinuationPlacement; }

 private:
  std::string id_;
};

}  // namespace

bool RecordingAdService::IsReady(const std::string& placementId) const {
  const bool ready = inner_.IsReady(placementId);
  if (placementId == kContinuationPlacement) recorder_.AdAsked(ready);
  return ready;
}

void RecordingAdService::Show(const std::shared_ptr<engine::ads::PlacementContent>& content,
                              std::function<void(engine::ads::ShowResult)> onResult) {
  if (!content || content->placementId() != kContinuationPlacement) {
    inner_.Show(content, std::move(onResult));
    return;
  }
  // The ending is recorded before the game hears of it, so its event stands ahead of any that the
  // game's own callback brings about, such as another readiness question.
  RunRecorder* recorder = &recorder_;
  inner_.Show(content, [recorder, onResult = std::move(onResult)](engine::ads::ShowResult result) {
    recorder->AdEnded(ToReplay(result));
    if (onResult) onResult(result);
  });
}

ReplayAdService::ReplayAdService(engine::EngineContext& engine, RunReplayer& replayer)
    : engine_(engine), replayer_(replayer), blank_(std::make_unique<engine::Input>()) {}

ReplayAdService::~ReplayAdService() = default;

bool ReplayAdService::IsReady(const std::string& placementId) const {
  return placementId == kContinuationPlacement && replayer_.AdReady();
}

std::shared_ptr<engine::ads::PlacementContent> ReplayAdService::GetPlacementContent(const std::string& placementId) {
  return std::make_shared<ReplayContent>(placementId);
}

void ReplayAdService::Show(const std::shared_ptr<engine::ads::PlacementContent>& content,
                           std::function<void(engine::ads::ShowResult)> onResult) {
  // The video covers the game from here on in this frame, as in play.
  blank_->BeginFrame(engine_.input ? engine_.input->viewport() : engine::Rect{});
  engine_.input = blank_.get();
  if (!content || content->placementId() != kContinuationPlacement) return;  // never ends within the run
  if (pending_) {
    replayer_.Diverged("a second continuation video was started while one played");
    return;
  }
  // A missing callback becomes one that does nothing, because a filled pending_ is what showing()
  // and Deliver take as a video playing.
  pending_ = onResult ? std::move(onResult) : [](engine::ads::ShowResult) {};
}

void ReplayAdService::Deliver(engine::ads::ShowResult result) {
  if (!pending_) {
    replayer_.Diverged("the recording ends a continuation video the run never started");
    return;
  }
  // Emptied before the call, so that the callback may start another video without Show taking it
  // for a second one at once.
  auto fn = std::move(pending_);
  pending_ = nullptr;
  fn(result);
}

void ReplayAdService::Reset() { pending_ = nullptr; }

}  // namespace game
