// Recording a run and playing it again.
//
// A run ("MainScene", from its build to the frame in which it is over) is a
// function of: the build, the seed the scene drew when it was built
// (Random::BeginRun), the engine clock it started from, each frame's duration
// as the frame loop used it, the view size, the touches and menu key the game
// saw each frame (after keys and the gamepad became a finger), the window's
// focus losses, and the continuation video (whether it was ready when asked,
// and how and in which frame it ended). RunRecorder writes exactly that
// stream (protocol/Replay); RunReplayer feeds it to a fresh "MainScene" in a
// headless app as fast as frames run and reads the outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/FrameTap.h"
#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "protocol/Replay.h"

namespace engine {
class App;
class Scene;
namespace ads {
class AdService;
}
}  // namespace engine

namespace game {

class GameController;
class RecordingAdService;
class ReplayAdService;

// The build id every replay of this build carries (LUNADRIFT_BUILD_ID).
const char* BuildId();

// What a run came to.
struct RunOutcome {
  bool ended = false;         // the run was over within its frames
  std::uint32_t frames = 0;   // frames played
  std::uint32_t endFrame = 0;  // the (0-based) frame in which the run was over
  double score = 0.0;
  double treats = 0.0;
  float catX = 0.0f;  // the cat's position at the end, bit for bit
  float catY = 0.0f;
  friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

// Records every run of the app's "MainScene". Installs itself as the app's
// frame tap and wraps its ad service; one per app, living as long as it.
class RunRecorder final : public engine::FrameTap {
 public:
  explicit RunRecorder(engine::App& app);
  ~RunRecorder() override;
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // Hears every finished run: its replay and its outcome. Runs left without
  // an end (the scene replaced while the run was still on) are dropped.
  using Listener = std::function<void(const protocol::Replay&, const RunOutcome&)>;
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  bool recording() const { return recording_; }

  void BeforeFrame(float& dt) override;
  void View(engine::Rect& viewport) override;
  void AfterInput() override;
  void AfterFrame() override;

  // The continuation video, as the wrapped ad service saw it.
  void AdAsked(bool ready);
  void AdEnded(protocol::ReplayAdResult result);

 private:
  void Start();
  void Finish(GameController& gc);
  void AddEvent(protocol::ReplayEvent e);

  engine::App& app_;
  std::unique_ptr<RecordingAdService> ads_;
  engine::ads::AdService* innerAds_ = nullptr;
  std::shared_ptr<int> alive_;  // the focus listener's owner
  Listener listener_;
  bool recording_ = false;
  bool focusLost_ = false;  // since the last frame
  std::uint64_t run_ = 0;  // Random::runCount of the run recorded (or last recorded)
  protocol::Replay replay_;
  double duration_ = 0.0;
  std::uint32_t frame_ = 0;
  int viewW_ = 0;
  int viewH_ = 0;
  std::vector<protocol::ReplayEvent> held_;  // last frame's touches, in canvas subunits
};

// Plays replays in `app`: a headless app with the game's assets and scenes
// (game::PrepareApp and RegisterScenes). The replayer takes over the app's
// input for good (a replay input), and its ad service and frame tap while it
// plays. Between plays the app is free.
class RunReplayer final : public engine::FrameTap {
 public:
  explicit RunReplayer(engine::App& app);
  ~RunReplayer() override;
  RunReplayer(const RunReplayer&) = delete;
  RunReplayer& operator=(const RunReplayer&) = delete;

  struct Result {
    RunOutcome outcome;
    // Where the simulation asked for something the recording does not hold
    // (a continuation video asked for more often): the replay cannot be of
    // this run. Empty when none.
    std::string divergence;
  };
  // Plays `replay` from a fresh "MainScene" up to the frame in which the run
  // is over, its last frame, or `frameCap` frames, whichever comes first.
  Result Play(const protocol::Replay& replay, std::uint32_t frameCap = UINT32_MAX);

  void BeforeFrame(float& dt) override;
  void View(engine::Rect& viewport) override;
  void AfterInput() override;
  void AfterFrame() override;

  // The replay input's snapshot of the current frame.
  void FillFrame(engine::Input& input);
  // A continuation readiness question; the answer comes from the recording.
  bool AdReady();
  void Diverged(std::string why);

 private:
  engine::App& app_;
  std::unique_ptr<ReplayAdService> ads_;
  const protocol::Replay* replay_ = nullptr;
  std::size_t nextEvent_ = 0;  // first event of frame_ or later
  std::size_t adReadyAt_ = 0;  // the next readiness answer
  std::uint32_t frame_ = 0;
  int viewW_ = 0;
  int viewH_ = 0;
  bool over_ = false;
  engine::Ref<GameController> gc_;
  RunOutcome outcome_;
  std::string divergence_;
  std::vector<protocol::ReplayEvent> touches_;  // the current snapshot, as touch events
  bool menuKey_ = false;
};

// The outcome of the run `gc` controls, read in its last frame.
RunOutcome ReadOutcome(GameController& gc, std::uint32_t frames);

}  // namespace game
