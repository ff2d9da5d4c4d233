/*
 * Writes a run down as a stream of per-frame events and plays such a stream back to read its
 * outcome. Both sides are frame taps and rely on the order BeforeFrame, View, input, AfterInput,
 * AfterFrame. The recorder stores only how a frame's touches differ from a prediction made out of
 * the last frame's; the replayer makes the same prediction with the same helpers, Continuation and
 * ApplyTouch, so a change to either helper changes what existing recordings mean. Each replay hook
 * scans the current frame's events from nextEvent_, which stays put until AfterFrame.
 */
#include "game/run/RunReplay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ads/AdService.h"
#include "engine/app/App.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/store/PreferenceStore.h"
#include "game/BuildId.h"
#include "game/run/GameController.h"
#include "game/run/ReplayAds.h"
#include "game/scenes/Scenes.h"

namespace game {
namespace {

using protocol::ReplayEvent;
using protocol::ReplayEventKind;
using protocol::ReplayTouchPhase;

ReplayTouchPhase ToReplay(engine::TouchPhase p) {
  switch (p) {
    case engine::TouchPhase::kBegan: return ReplayTouchPhase::kBegan;
    case engine::TouchPhase::kMoved: return ReplayTouchPhase::kMoved;
    case engine::TouchPhase::kStationary: return ReplayTouchPhase::kStationary;
    case engine::TouchPhase::kEnded: return ReplayTouchPhase::kEnded;
    case engine::TouchPhase::kCanceled: return ReplayTouchPhase::kCanceled;
  }
  return ReplayTouchPhase::kStationary;
}

// A value that matches no case reads as a touch at rest. kGone does not get this far, since
// ApplyTouch takes such a finger out of the snapshot instead of storing it.
engine::TouchPhase ToEngine(std::uint8_t p) {
  switch (static_cast<ReplayTouchPhase>(p)) {
    case ReplayTouchPhase::kBegan: return engine::TouchPhase::kBegan;
    case ReplayTouchPhase::kMoved: return engine::TouchPhase::kMoved;
    case ReplayTouchPhase::kEnded: return engine::TouchPhase::kEnded;
    case ReplayTouchPhase::kCanceled: return engine::TouchPhase::kCanceled;
    default: return engine::TouchPhase::kStationary;
  }
}

engine::ads::ShowResult ToEngineResult(std::uint8_t r) {
  switch (static_cast<protocol::ReplayAdResult>(r)) {
    case protocol::ReplayAdResult::kFinished: return engine::ads::ShowResult::kFinished;
    case protocol::ReplayAdResult::kSkipped: return engine::ads::ShowResult::kSkipped;
    default: return engine::ads::ShowResult::kFailed;
  }
}

// The phase counts as well as the place: a finger that reports kMoved twice on the same spot still
// needs a second event, because Continuation predicts kStationary for it.
bool SameTouch(const ReplayEvent& a, const ReplayEvent& b) {
  return a.finger == b.finger && a.value == b.value && a.x == b.x && a.y == b.y;
}

// The touches a frame starts from when nothing happens to them: last
// frame's, less those that ended, all standing still.
std::vector<ReplayEvent> Continuation(const std::vector<ReplayEvent>& last) {
  std::vector<ReplayEvent> held;
  for (ReplayEvent t : last) {
    const auto p = static_cast<ReplayTouchPhase>(t.value);
    if (p == ReplayTouchPhase::kEnded || p == ReplayTouchPhase::kCanceled || p == ReplayTouchPhase::kGone) continue;
    t.value = static_cast<std::uint8_t>(ReplayTouchPhase::kStationary);
    held.push_back(t);
  }
  return held;
}

// One touch event onto a snapshot: a finger not in it is added last (the
// newest touch), kGone takes it out, anything else sets its phase and place.
void ApplyTouch(std::vector<ReplayEvent>& touches, const ReplayEvent& e) {
  auto it = std::find_if(touches.begin(), touches.end(), [&e](const ReplayEvent& t) { return t.finger == e.finger; });
  if (e.value == static_cast<std::uint8_t>(ReplayTouchPhase::kGone)) {
    if (it != touches.end()) touches.erase(it);
    return;
  }
  ReplayEvent t = e;
  t.frame = 0;
  t.kind = ReplayEventKind::kTouch;
  if (it != touches.end()) {
    *it = t;
  } else {
    touches.push_back(t);
  }
}

// A headless input whose every frame is the replay's.
class ReplayInput final : public engine::Input {
 public:
  explicit ReplayInput(RunReplayer& replayer) : replayer_(replayer) {}
  void BeginFrame(engine::Rect viewport) override {
    // The base class goes first, so that the recorded touches and menu key replace whatever it set
    // up.
    Input::BeginFrame(viewport);
    replayer_.FillFrame(*this);
  }

 private:
  RunReplayer& replayer_;
};

}  // namespace

const char* BuildId() { return config::kBuildId; }

RunOutcome ReadOutcome(GameController& gc, std::uint32_t frames) {
  RunOutcome o;
  o.ended = gc.gameOver;
  o.frames = frames;
  // frames is a count and endFrame an index: 42 frames give endFrame 41. The check for 0 keeps the
  // unsigned subtraction from wrapping round.
  o.endFrame = frames > 0 ? frames - 1 : 0;
  o.score = gc.score;
  o.treats = gc.collectiblesPickedUp;
  if (engine::SceneObject* cat = gc.GetScene().Find("Cat")) {
    const engine::Vec3 p = cat->GetTransform().position();
    o.catX = p.x;
    o.catY = p.y;
  }
  return o;
}

// --- recording ---------------------------------------------------------------

RunRecorder::RunRecorder(engine::App& app) : app_(app), alive_(std::make_shared<int>(0)) {
  engine::EngineContext& ctx = app_.context();
  innerAds_ = ctx.ads;
  if (innerAds_) {
    ads_ = std::make_unique<RecordingAdService>(*innerAds_, *this);
    ctx.ads = ads_.get();
  }
  // Focus can go between two frames, so the loss is only noted here and BeforeFrame writes it into
  // the frame that follows.
  app_.platform().AddFocusListener(alive_, [this](bool focused) {
    if (!focused) focusLost_ = true;
  });
  app_.SetFrameTap(this);
}

RunRecorder::~RunRecorder() {
  engine::EngineContext& ctx = app_.context();
  // The service and the tap are taken out only while they are still this recorder's, so one
  // installed since then stays.
  if (ads_ && ctx.ads == ads_.get()) ctx.ads = innerAds_;
  if (app_.frameTap() == this) app_.SetFrameTap(nullptr);
}

void RunRecorder::AddEvent(ReplayEvent e) {
  // Callers leave the frame at 0 and it is stamped here. Events are appended as they happen, which
  // keeps them in frame order, as the replayer's scans need.
  e.frame = frame_;
  replay_.events.push_back(e);
}

void RunRecorder::Start() {
  recording_ = true;
  // Remembering the run's number keeps BeforeFrame from taking up the same run again once its
  // recording has ended or been given up.
  run_ = app_.context().random.runCount();
  replay_ = protocol::Replay{};
  replay_.buildId = BuildId();
  engine::EngineContext& ctx = app_.context();
  replay_.seed = ctx.random.runSeed();
  // Taken in BeforeFrame, ahead of the first recorded frame, so the replay can set its clock to
  // the same point before it plays that frame.
  const engine::App::ClockState clock = app_.clockState();
  replay_.clock = {clock.time.time, clock.time.unscaledTime, clock.time.frameCount, clock.time.timeScale,
                   clock.physicsCarry};
  duration_ = 0.0;
  frame_ = 0;
  viewW_ = viewH_ = 0;
  held_.clear();
}

void RunRecorder::BeforeFrame(float& dt) {
  GameController* gc = GameController::instance.get();
  const std::uint64_t run = app_.context().random.runCount();
  if (recording_ && (!gc || run != run_)) recording_ = false;  // left without an end
  if (!recording_ && gc && run != run_ && !gc->gameOver && gc->GetScene().name() == scenes::kMainScene) Start();
  if (recording_) {
    if (replay_.frameTimes.size() >= protocol::kMaxReplayFrames) {
      recording_ = false;  // longer than any replay may be: nothing to verify
    } else {
      replay_.frameTimes.push_back(dt);
      duration_ += static_cast<double>(dt);
      if (focusLost_) AddEvent({0, ReplayEventKind::kFocusLost});
    }
  }
  // Cleared even when nothing is recorded, so that a focus loss from before a run does not turn up
  // in it later.
  focusLost_ = false;
}

void RunRecorder::View(engine::Rect& viewport) {
  if (!recording_) return;
  const int w = std::max(1, static_cast<int>(viewport.w));
  const int h = std::max(1, static_cast<int>(viewport.h));
  // The first frame's size goes into the replay itself and later sizes become events only when
  // they change: 1280x720 twice and then 1920x1080 gives one event, in frame 2.
  if (frame_ == 0) {
    replay_.viewWidth = w;
    replay_.viewHeight = h;
  } else if (w != viewW_ || h != viewH_) {
    AddEvent({0, ReplayEventKind::kViewSize, 0, 0, w, h});
  }
  viewW_ = w;
  viewH_ = h;
}

void RunRecorder::AfterInput() {
  if (!recording_) return;
  engine::Input* input = app_.context().input;
  if (!input) return;
  // Snap what the game sees to the steps the replay stores.
  std::vector<engine::Touch> seen = input->touches();
  std::vector<ReplayEvent> now;
  now.reserve(seen.size());
  bool snapped = false;
  for (engine::Touch& t : seen) {
    const std::int32_t x = protocol::PixelsToCanvasSubunits(t.position.x, viewH_);
    const std::int32_t y = protocol::PixelsToCanvasSubunits(t.position.y, viewH_);
    // Both coordinates are converted with the view height, and the way back to pixels is the same
    // calculation as in FillFrame. The live game therefore acts on the rounded place a replay will
    // give it, not on the finer one the device reported.
    const engine::Vec2 at{protocol::CanvasSubunitsToPixels(x, viewH_), protocol::CanvasSubunitsToPixels(y, viewH_)};
    if (!(at == t.position)) {
      t.position = at;
      snapped = true;
    }
    now.push_back({0, ReplayEventKind::kTouch, t.fingerId, static_cast<std::uint8_t>(ToReplay(t.phase)), x, y});
  }
  if (snapped) input->ReplaceFrame(seen, input->menuPressed());

  // The fewest events that turn last frame's touches into this frame's.
  const std::vector<ReplayEvent> held = Continuation(held_);
  std::vector<ReplayEvent> events;
  // A finger that was expected to stay down but is missing now needs a kGone. One that ended last
  // frame needs nothing, because Continuation has already dropped it.
  for (const ReplayEvent& h : held) {
    const bool stays = std::any_of(now.begin(), now.end(), [&h](const ReplayEvent& t) { return t.finger == h.finger; });
    if (!stays) events.push_back({0, ReplayEventKind::kTouch, h.finger, static_cast<std::uint8_t>(ReplayTouchPhase::kGone)});
  }
  std::vector<ReplayEvent> check = held;
  for (const ReplayEvent& e : events) ApplyTouch(check, e);
  for (const ReplayEvent& t : now) {
    auto it = std::find_if(check.begin(), check.end(), [&t](const ReplayEvent& c) { return c.finger == t.finger; });
    if (it == check.end() || !SameTouch(*it, t)) events.push_back(t);
  }
  // Applies the events to the prediction as FillFrame will and compares the result, order
  // included. Order can differ because ApplyTouch updates a known finger in its old slot and adds
  // new ones last: with fingers 1, 2 predicted and 2, 1 seen, both at rest, there are no events at
  // all, yet the lists differ.
  check = held;
  for (const ReplayEvent& e : events) ApplyTouch(check, e);
  const bool same = check.size() == now.size() && std::equal(check.begin(), check.end(), now.begin(), SameTouch);
  if (!same) {
    // The touches changed order: say all of them again.
    events.clear();
    // Every held finger has to go first, since a touch for one still in the snapshot would keep
    // its old slot. In the example above this gives gone 1, gone 2, touch 2, touch 1.
    for (const ReplayEvent& h : held) {
      events.push_back({0, ReplayEventKind::kTouch, h.finger, static_cast<std::uint8_t>(ReplayTouchPhase::kGone)});
    }
    events.insert(events.end(), now.begin(), now.end());
  }
  for (const ReplayEvent& e : events) AddEvent(e);
  if (input->menuPressed()) AddEvent({0, ReplayEventKind::kMenuKey});
  held_ = std::move(now);
}

void RunRecorder::AfterFrame() {
  if (!recording_) return;
  GameController* gc = GameController::instance.get();
  // The instance may already belong to a new run that was built during this frame, and its flags
  // must not be read as those of the recorded one.
  if (!gc || app_.context().random.runCount() != run_) {
    recording_ = false;
    return;
  }
  if (gc->gameOver) {
    Finish(*gc);
    return;
  }
  // Moves on only at the end of the frame, so everything noted during it carries one number, and a
  // video that ends between two frames is stamped with the coming one.
  ++frame_;
}

void RunRecorder::Finish(GameController& gc) {
  // Switched off before the listener is called, so nothing the listener sets off is added to the
  // replay it is reading.
  recording_ = false;
  // frame_ is still the index of the last frame here, so a run over in frame 299 has played 300
  // frames, as many as there are frame times.
  const RunOutcome outcome = ReadOutcome(gc, frame_ + 1);
  replay_.score = gc.score;
  replay_.treats = gc.collectiblesPickedUp;
  // Seconds rounded to the nearest millisecond: 12.3456 becomes 12346.
  replay_.durationMs = static_cast<std::uint32_t>(std::llround(duration_ * 1000.0));
  if (listener_) listener_(replay_, outcome);
}

void RunRecorder::AdAsked(bool ready) {
  // One event for each question, in the order asked; AdReady hands the answers out again in that
  // order.
  if (recording_) AddEvent({0, ReplayEventKind::kAdReady, 0, static_cast<std::uint8_t>(ready ? 1 : 0)});
}

void RunRecorder::AdEnded(protocol::ReplayAdResult result) {
  if (recording_) AddEvent({0, ReplayEventKind::kAdResult, 0, static_cast<std::uint8_t>(result)});
}

// --- replaying ---------------------------------------------------------------

RunReplayer::RunReplayer(engine::App& app)
    : app_(app), ads_(std::make_unique<ReplayAdService>(app.context(), *this)) {
  app_.SetInput(std::make_unique<ReplayInput>(*this));
}

RunReplayer::~RunReplayer() {
  if (app_.frameTap() == this) app_.SetFrameTap(nullptr);
  if (app_.context().ads == ads_.get()) app_.context().ads = nullptr;
}

RunReplayer::Result RunReplayer::Play(const protocol::Replay& replay, std::uint32_t frameCap) {
  engine::EngineContext& ctx = app_.context();
  replay_ = &replay;
  nextEvent_ = 0;
  frame_ = 0;
  viewW_ = replay.viewWidth;
  viewH_ = replay.viewHeight;
  over_ = false;
  outcome_ = {};
  divergence_.clear();
  touches_.clear();
  menuKey_ = false;
  adReadyAt_ = 0;

  engine::ads::AdService* appAds = ctx.ads;
  ads_->Reset();
  ctx.ads = ads_.get();
  app_.SetFrameTap(this);
  // Each run starts from an empty record: what a player owns plays no part
  // in a run's outcome, and nothing of one replay reaches the next.
  if (ctx.store) ctx.store->DeleteAll();
  // Seed and clock are set before the load, because the scene draws its seed while it is being
  // built and frame 0 must start from the recorded time.
  ctx.random.PinNextRunSeed(replay.seed);
  app_.RestoreClockState({{replay.clock.time, replay.clock.unscaledTime, replay.clock.frameCount, replay.clock.timeScale},
                          replay.clock.physicsCarry});
  if (!app_.scenes().LoadSceneNow(scenes::kMainScene) || !GameController::instance.get()) {
    Diverged("the run's scene could not be built");
  } else {
    // Holds on to this run's own controller, so that AfterFrame notices when it goes away even if
    // another has taken its place as the instance.
    gc_ = GameController::instance;
    const std::uint32_t frames =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(replay.frameTimes.size()), frameCap);
    for (frame_ = 0; frame_ < frames && !over_; ++frame_) app_.Frame(replay.frameTimes[frame_]);
    // The frames ran out first. After the loop frame_ is already a count, so it is passed without
    // adding one: stopping at a cap of 100 reads as 100 frames with endFrame 99.
    if (!over_) {
      if (GameController* gc = gc_.get()) outcome_ = ReadOutcome(*gc, frame_);
      outcome_.ended = false;
    }
  }
  app_.SetFrameTap(nullptr);
  ctx.ads = appAds;
  // The replay belongs to the caller and is used only during the play. The replay input stays in
  // the app, and with this pointer null FillFrame leaves its frames alone.
  replay_ = nullptr;
  return {outcome_, divergence_};
}

void RunReplayer::Diverged(std::string why) {
  // Only the first reason is kept, as later ones may just follow from it. Nothing stops here: the
  // frames go on, and the result can hold both an outcome and a divergence.
  if (divergence_.empty()) divergence_ = "frame " + std::to_string(frame_) + ": " + std::move(why);
}

void RunReplayer::BeforeFrame(float& /*dt*/) {
  if (!replay_) return;
  // A focus loss came between the frames, before this one's clock, as in play.
  const auto& events = replay_->events;
  for (std::size_t i = nextEvent_; i < events.size() && events[i].frame == frame_; ++i) {
    if (events[i].kind == ReplayEventKind::kFocusLost) app_.platform().NotifyFocus(false);
  }
}

void RunReplayer::View(engine::Rect& viewport) {
  if (!replay_) return;
  const auto& events = replay_->events;
  for (std::size_t i = nextEvent_; i < events.size() && events[i].frame == frame_; ++i) {
    if (events[i].kind == ReplayEventKind::kViewSize) {
      // A size stays in force until the next such event. It is set before FillFrame runs, so
      // touches in the frame of a resize are converted with the new height, as they were when
      // recorded.
      viewW_ = events[i].x;
      viewH_ = events[i].y;
    }
  }
  viewport = {0.0f, 0.0f, static_cast<float>(viewW_), static_cast<float>(viewH_)};
}

void RunReplayer::FillFrame(engine::Input& input) {
  if (!replay_) return;
  // Starts from the prediction the recorder used. A finger that begins in frame 5 and has no event
  // in frame 6 is at rest there; if it ends in frame 8, the game sees that once and it is gone in
  // frame 9 without an event.
  touches_ = Continuation(touches_);
  menuKey_ = false;
  const auto& events = replay_->events;
  for (std::size_t i = nextEvent_; i < events.size() && events[i].frame == frame_; ++i) {
    if (events[i].kind == ReplayEventKind::kTouch) ApplyTouch(touches_, events[i]);
    if (events[i].kind == ReplayEventKind::kMenuKey) menuKey_ = true;
  }
  std::vector<engine::Touch> touches;
  touches.reserve(touches_.size());
  for (const ReplayEvent& t : touches_) {
    touches.push_back({t.finger,
                       {protocol::CanvasSubunitsToPixels(t.x, viewH_), protocol::CanvasSubunitsToPixels(t.y, viewH_)},
                       ToEngine(t.value)});
  }
  input.ReplaceFrame(std::move(touches), menuKey_);
}

void RunReplayer::AfterInput() {
  if (!replay_) return;
  const auto& events = replay_->events;
  for (std::size_t i = nextEvent_; i < events.size() && events[i].frame == frame_; ++i) {
    // Runs the game's callback now that the frame's touches are in place, in the frame where the
    // recorder noted the ending.
    if (events[i].kind == ReplayEventKind::kAdResult) ads_->Deliver(ToEngineResult(events[i].value));
  }
}

bool RunReplayer::AdReady() {
  if (!replay_) return false;
  // Answers are matched by order and not by frame, with a position of their own: the third
  // question gets the third kAdReady event, whatever frame that carries. When none is left the
  // video counts as not ready and the divergence is noted.
  const auto& events = replay_->events;
  while (adReadyAt_ < events.size() && events[adReadyAt_].kind != ReplayEventKind::kAdReady) ++adReadyAt_;
  if (adReadyAt_ >= events.size()) {
    Diverged("the run asks for the continuation video more often than the recording did");
    return false;
  }
  return events[adReadyAt_++].value != 0;
}

void RunReplayer::AfterFrame() {
  if (!replay_) return;
  // Passes over this frame's events, used or not, so that the next frame's scans begin at their
  // own. An event with an earlier frame number is passed too, as it would otherwise stop each
  // later scan at once.
  const auto& events = replay_->events;
  while (nextEvent_ < events.size() && events[nextEvent_].frame <= frame_) ++nextEvent_;
  GameController* gc = gc_.get();
  if (!gc) {
    Diverged("the run's scene went away before the run was over");
    over_ = true;
    return;
  }
  if (gc->gameOver) {
    // Play's loop has not counted this frame yet, hence the added one, which matches what the
    // recorder's Finish passes.
    outcome_ = ReadOutcome(*gc, frame_ + 1);
    over_ = true;
  }
}

}  // namespace game
