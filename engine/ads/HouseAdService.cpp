/*
 * Simulates an ad service on the frame loop: placements load on timers, one video at a time covers
 * the game, and callbacks hear how each show ended. Show only starts a video or queues a failure;
 * BeginFrame then reports queued failures, advances the timers, reads skip taps and chooses
 * whether the game sees the device's input or an empty one. Draw paints whatever playing_
 * describes. BeginFrame must therefore run each frame before the game reads input, or loads,
 * videos and results stand still.
 */
#include "engine/ads/HouseAdService.h"

#include <algorithm>

#include "engine/ads/HouseAdCard.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"

namespace engine::ads {
namespace {
// Music plays on under the video at this share of its gain.
constexpr float kDuckedMusicShare = 0.2f;
}  // namespace

// loading and ready are never both true. Both are false before initialization, and Show clears
// both when a video starts.
struct HouseAdService::Placement {
  std::string id;
  bool loading = false;
  float loadLeft = 0.0f;  // unscaled seconds until ready
  bool ready = false;
  std::uint64_t serial = 0;  // grows with every load, so stale content is told apart
  int shows = 0;
};

// A snapshot taken when the content was asked for: it does not follow later changes, so Show
// checks it against the placement again.
class HouseAdService::Content final : public PlacementContent {
 public:
  Content(std::string id, bool showable, std::uint64_t serial)
      : id_(std::move(id)), showable_(showable), serial_(serial) {}
  const std::string& placementId() const override { return id_; }
  bool IsShowAdPlacementContent() const override { return showable_; }
  std::uint64_t serial() const { return serial_; }

 private:
  std::string id_;
  bool showable_;
  std::uint64_t serial_;
};

// Exists exactly while a video runs. The timings are copies, so SetMode does not change a video
// already playing.
struct HouseAdService::Playing {
  std::string placementId;
  float elapsed = 0.0f;
  float length = 1.0f;
  float skippableAfter = 0.0f;
  std::function<void(ShowResult)> onResult;
  // The finger that went down on the skip button, if one did.
  std::optional<int> skipFinger;
};

HouseAdService::HouseAdService(EngineContext& engine, AdMode mode)
    : engine_(engine), mode_(mode), timing_(TimingFor(mode)), blankInput_(std::make_unique<Input>()),
      card_(std::make_unique<HouseAdCard>(engine)) {}

// Undoes what a running video changed outside this object: the ducked music and the engine's input
// pointer, which would otherwise point at the destroyed blankInput_.
HouseAdService::~HouseAdService() {
  if (playing_ && engine_.audio) engine_.audio->SetGroupGain(AudioGroup::kMusic, musicGainBefore_);
  if (engine_.input == blankInput_.get()) engine_.input = deviceInput_;
}

void HouseAdService::Initialize(const std::string& gameId, bool testMode) {
  if (initialized_) {
    // Every scene that starts the service asks again; the first set-up stands.
    return;
  }
  initialized_ = true;
  gameId_ = gameId;
  testMode_ = testMode;
  // Placements added before initialization start their load only now.
  for (auto& p : placements_) StartLoading(*p);
}

void HouseAdService::AddPlacement(std::string placementId) {
  if (FindPlacement(placementId)) return;
  (void)PlacementFor(placementId);
}

// Creates the placement on first use, so merely asking about a new id starts its load. Each one is
// allocated separately, so the returned reference survives growth of the list.
HouseAdService::Placement& HouseAdService::PlacementFor(const std::string& placementId) const {
  for (auto& p : placements_) {
    if (p->id == placementId) return *p;
  }
  auto owned = std::make_unique<Placement>();
  owned->id = placementId;
  Placement& placement = *owned;
  placements_.push_back(std::move(owned));
  if (initialized_) StartLoading(placement);
  return placement;
}

// Unlike PlacementFor, never creates: null for an unknown id.
const HouseAdService::Placement* HouseAdService::FindPlacement(std::string_view placementId) const {
  for (const auto& p : placements_) {
    if (p->id == placementId) return p.get();
  }
  return nullptr;
}

// serial stays as it is here and grows when the load completes; until then ready is false and
// refuses old content.
void HouseAdService::StartLoading(Placement& placement) const {
  placement.ready = false;
  placement.loading = true;
  placement.loadLeft = timing_.loadSeconds;
}

bool HouseAdService::IsReady(const std::string& placementId) const {
  if (!initialized_ || mode_ == AdMode::kOff) return false;
  return PlacementFor(placementId).ready;
}

std::shared_ptr<PlacementContent> HouseAdService::GetPlacementContent(const std::string& placementId) {
  if (!initialized_) return std::make_shared<Content>(placementId, false, 0);
  const Placement& p = PlacementFor(placementId);
  return std::make_shared<Content>(placementId, p.ready && mode_ != AdMode::kOff, p.serial);
}

// Changes only the remaining load time, and only downwards: switching to quick cuts 1.4 seconds to
// 0.5 but leaves 0.3 alone. Turning the service off discards readiness, so placements must load
// again after it is turned back on.
void HouseAdService::SetMode(AdMode mode) {
  mode_ = mode;
  timing_ = TimingFor(mode);
  for (auto& p : placements_) {
    if (mode == AdMode::kOff && initialized_ && !p->loading) StartLoading(*p);
    if (p->loading) p->loadLeft = std::min(p->loadLeft, timing_.loadSeconds);
  }
}

void HouseAdService::Show(const std::shared_ptr<PlacementContent>& content, std::function<void(ShowResult)> onResult) {
  // The cast gives null for null content or another service's content, and both then take the
  // failure path.
  const auto* house = dynamic_cast<const Content*>(content.get());
  Placement* placement = house ? const_cast<Placement*>(FindPlacement(house->placementId())) : nullptr;
  // The serial must match the current load, so content kept from an earlier load fails even when
  // the placement is ready again.
  const bool playable = initialized_ && !playing_ && house && house->IsShowAdPlacementContent() && placement &&
                        placement->ready && placement->serial == house->serial() && mode_ != AdMode::kOff;
  if (!playable || mode_ == AdMode::kFail) {
    // The show "happened" for the placement: a fresh load follows, as after any show.
    if (playable && placement) StartLoading(*placement);
    // Queued rather than called, because the callback must not run inside Show; the next
    // BeginFrame delivers it.
    due_.emplace_back(std::move(onResult), ShowResult::kFailed);
    return;
  }
  placement->ready = false;
  placement->loading = false;
  ++placement->shows;
  playing_ = std::make_unique<Playing>();
  playing_->placementId = placement->id;
  playing_->length = timing_.videoSeconds;
  playing_->skippableAfter = timing_.skippableAfter;
  playing_->onResult = std::move(onResult);
  if (engine_.audio) {
    // Remembered before ducking so that EndVideo can restore it: a gain of 0.8 plays at 0.16 under
    // the video.
    musicGainBefore_ = engine_.audio->groupGain(AudioGroup::kMusic);
    engine_.audio->SetGroupGain(AudioGroup::kMusic, musicGainBefore_ * kDuckedMusicShare);
  }
  // Whatever runs after this in the frame already sees the game covered.
  // (The empty input keeps the viewport of its last snapshot.)
  blocking_ = true;
  engine_.input = blankInput_.get();
}

std::optional<Rect> HouseAdService::SkipButton() const {
  if (!skippable()) return std::nullopt;
  const Screen& s = engine_.screen;
  return HouseAdCard::SkipRect({static_cast<float>(s.width), static_cast<float>(s.height)});
}

const std::string& HouseAdService::showingPlacement() const {
  // Static, so the returned reference stays valid when no video is playing.
  static const std::string kNone;
  return playing_ ? playing_->placementId : kNone;
}
float HouseAdService::videoElapsed() const { return playing_ ? playing_->elapsed : 0.0f; }
float HouseAdService::videoLength() const { return playing_ ? playing_->length : 0.0f; }
bool HouseAdService::skippable() const { return playing_ && playing_->elapsed >= playing_->skippableAfter; }

int HouseAdService::showCount(std::string_view placementId) const {
  const Placement* p = FindPlacement(placementId);
  return p ? p->shows : 0;
}

void HouseAdService::BeginFrame(Input& deviceInput) {
  deviceInput_ = &deviceInput;
  const float dt = engine_.time.unscaledDeltaTime();

  // Failed shows of the last frame report now, in the order they were asked.
  auto due = std::move(due_);
  // The queue is emptied before any callback runs, so a callback that calls Show adds to the next
  // frame's list instead of the one being walked.
  due_.clear();
  for (auto& [fn, result] : due) Deliver(std::move(fn), result);

  Advance(dt);
  // Checked after Advance, which may just have ended the video.
  if (playing_) HandleTaps(deviceInput);

  // The game gets its input back once the video is over and every finger is up.
  blocking_ = playing_ != nullptr || (blocking_ && deviceInput.touchCount() > 0);
  blankInput_->BeginFrame(deviceInput.viewport());
  // A touch alone never starts blocking; it only prolongs it. The finger that tapped skip thus
  // stays hidden from the game until it lifts.
  engine_.input = blocking_ ? blankInput_.get() : &deviceInput;
}

void HouseAdService::Advance(float dt) {
  // Turned off, loads stand still, but a video already running plays to its end.
  if (mode_ != AdMode::kOff) {
    for (auto& p : placements_) {
      if (!p->loading) continue;
      p->loadLeft -= dt;
      if (p->loadLeft <= 0.0f) {
        p->loading = false;
        p->ready = true;
        ++p->serial;
      }
    }
  }
  if (!playing_) return;
  playing_->elapsed += dt;
  // Kept last: EndVideo destroys playing_, and its callback may start another video.
  if (playing_->elapsed >= playing_->length) EndVideo(ShowResult::kFinished);
}

void HouseAdService::HandleTaps(const Input& deviceInput) {
  const std::optional<Rect> skip = SkipButton();
  if (!skip) return;
  if (deviceInput.menuPressed()) {
    EndVideo(ShowResult::kSkipped);
    return;
  }
  for (const Touch& t : deviceInput.touches()) {
    // A skip needs both press and release on the button. Sliding off before release cancels it,
    // and a second finger landing there takes over from the first.
    if (t.phase == TouchPhase::kBegan && skip->Contains(t.position)) {
      playing_->skipFinger = t.fingerId;
    } else if (playing_->skipFinger == t.fingerId) {
      if (t.phase == TouchPhase::kCanceled) {
        playing_->skipFinger.reset();
      } else if (t.phase == TouchPhase::kEnded) {
        playing_->skipFinger.reset();
        if (skip->Contains(t.position)) {
          EndVideo(ShowResult::kSkipped);
          // playing_ may be gone or belong to a new video, so the remaining touches must not be
          // looked at.
          return;
        }
      }
    }
  }
}

// The callback goes last, after the music is restored, playing_ is cleared and the reload has
// begun, so it finds the service idle and may call Show for another ready placement.
void HouseAdService::EndVideo(ShowResult result) {
  if (!playing_) return;
  if (engine_.audio) engine_.audio->SetGroupGain(AudioGroup::kMusic, musicGainBefore_);
  auto onResult = std::move(playing_->onResult);
  // A copy, since the reset below destroys the original string.
  const std::string placementId = playing_->placementId;
  playing_.reset();
  for (auto& p : placements_) {
    if (p->id == placementId) StartLoading(*p);
  }
  Deliver(std::move(onResult), result);
}

void HouseAdService::Deliver(std::function<void(ShowResult)> onResult, ShowResult result) {
  if (onResult) onResult(result);
}

void HouseAdService::Draw(Renderer& renderer) {
  if (!playing_) return;
  HouseAdCardState state;
  state.elapsed = playing_->elapsed;
  state.length = playing_->length;
  state.skippableAfter = playing_->skippableAfter;
  state.testMode = testMode_;
  card_->Draw(renderer, creative_, state);
}

}  // namespace engine::ads
