// App: owns the engine services and runs the frame loop, in a window or headless.
//
// Frame order:
//   clock → fixed physics steps (0.02 s of game time each) with their contact
//   callbacks → input snapshot → pending Starts → Update → network pump →
//   tasks due this frame → animators → LateUpdate → render → end-of-frame tasks → deferred
//   destroys → scene load → preference store write (when anything changed).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ads/AdMode.h"
#include "engine/app/FrameTap.h"
#include "engine/app/InstructionCounter.h"
#include "engine/core/EngineContext.h"
#include "engine/core/FrameTimer.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneManager.h"

namespace engine {

class Assets;
class AudioSystem;
class CommandLine;
class Input;
class NoticeBanner;
class PreferenceStore;
class Renderer;
namespace ads {
class HouseAdService;
}
namespace net {
class Network;
}

struct AppOptions {
  bool headless = false;
  long long frames = -1;     // stop after this many frames; -1 runs until quit
  std::string scene;         // first scene; empty: build index 0
  std::string dataDir;       // preference store folder; empty: SDL's pref path
  std::string screenshot;    // PNG of the last frame, written at exit
  std::optional<std::uint64_t> seed;
  bool report = false;       // one JSON line on stdout at exit
  ads::AdMode adsMode = ads::AdMode::kNormal;  // --ads: how the house-ad service behaves
  int width = 1280;
  int height = 720;
  // Headless runs normally draw only the frames a screenshot keeps; the
  // benchmark sets this to draw every frame, as a window would.
  bool renderEveryFrame = false;
  // Keep the preference store in memory only, never on disk (the verifier).
  bool memoryStore = false;
  // Load sprites as alpha masks without textures (a program that never draws).
  bool noTextures = false;
};

// The frame loop's duration of a frame: the measured seconds (plus what
// earlier frames rounded off) rounded to whole milliseconds, at most 0.25 s
// (a stall counts as one slow frame). Game time then advances by exact,
// repeatable steps that a replay stores compactly, and over many frames it
// keeps pace with the wall clock. `carry` holds the rounding between calls.
float QuantiseFrameTime(double measuredSeconds, double& carry);

// What the engine needs to know about the program it runs: the names it
// shows and files under, and the game's own rich-text defaults. The game
// fills one and hands it to App; the engine hard-codes none of them.
struct AppDescription {
  std::string title = "Untitled";  // the window's title
  // The store's folder when --data-dir is not given: SDL_GetPrefPath's
  // organization and application (~/.local/share/<organization>/<application>).
  std::string organization;
  std::string application = "untitled";
  std::string logPrefix = "engine";  // every diagnostic line starts "<logPrefix>: "
  // What <sprite=index> (empty set) and <sprite="set" index=i> tags show.
  struct InlineSprite {
    std::string set;
    int index = 0;
    std::string sprite;
  };
  std::vector<InlineSprite> inlineSprites;
};

class App {
 public:
  explicit App(AppOptions options, AppDescription description = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Starts SDL, the renderer, audio, input and the store. Returns false, with
  // the reason in error() (one line), when the window or renderer cannot be
  // made. Without --headless a display is required: SDL's offscreen or dummy
  // video driver counts as none unless SDL_VIDEODRIVER asked for it.
  [[nodiscard]] bool Init();
  const std::string& error() const { return error_; }
  const AppDescription& description() const { return description_; }

  // Why progress cannot be saved ("" when the store's folder is usable). Set
  // by Init, logged once and shown on screen for the first seconds of play;
  // the store then keeps everything in memory.
  const std::string& storeProblem() const { return storeProblem_; }

  EngineContext& context() { return context_; }
  SceneManager& scenes() { return *scenes_; }
  Renderer& renderer() { return *renderer_; }
  Input& input() { return *input_; }
  Platform& platform() { return platform_; }
  PreferenceStore& store() { return *store_; }
  Assets& assets() { return *assets_; }
  // The advertising service (also EngineContext::ads): the house-ad service.
  ads::HouseAdService& ads() { return *ads_; }
  // Loads the sprites and sounds made at build time from `folder`.
  [[nodiscard]] bool LoadAssets(const std::string& folder);
  const AppOptions& options() const { return options_; }

  // Replaces the input (tests script touches through their own Input).
  void SetInput(std::unique_ptr<Input> input);
  // HTTP and ping (also EngineContext::network): the real network unless
  // replaced (tests put in a scripted one). Replace it before any scene uses it.
  net::Network& network() { return *network_; }
  void SetNetwork(std::unique_ptr<net::Network> network);

  // Loads the first scene and runs frames until quit or the frame limit.
  // Returns the process exit code.
  int Run();
  // One frame with the given real duration in seconds (headless: 1/60).
  void Frame(float dt);
  // Hands the window's pending events to the input (and quits on a close).
  // Run calls it before each windowed frame; a test that steps a window
  // frame by frame calls it before Frame.
  void PumpEvents();
  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  long long framesRun() const { return framesRun_; }

  // Report contributors add their fields to the JSON line of --report.
  void AddReporter(std::function<void(nlohmann::json&)> fn) { reporters_.push_back(std::move(fn)); }
  std::string ReportLine() const;

  // Whether frames are drawn. A window draws every frame; a headless run
  // draws only when something will look at the picture (a screenshot, a test
  // that reads pixels, the benchmark's render measurement): from the start
  // with AppOptions::renderEveryFrame, or from now on with this.
  void SetRenderEveryFrame(bool render) { renderEveryFrame_ = render; }
  bool renderEveryFrame() const { return renderEveryFrame_; }

  // The per-phase cost of the most recent frame (steady_clock wall time).
  const FrameTiming& lastFrameTiming() const { return frameTimer_.last(); }
  // While a counter is set (benchmarks), the instructions of every fixed step
  // (physics and its callbacks, all scenes) add up here; null stops counting.
  void SetFixedStepCounter(const InstructionCounter* counter) { fixedStepCounter_ = counter; }
  std::uint64_t fixedStepInstructions() const { return fixedStepInstructions_; }
  std::uint64_t fixedStepsCounted() const { return fixedStepsCounted_; }
  // Shows the frame just run, when it was drawn (call after Frame). A frame
  // that ended in a scene load is not drawn (see Frame), and presenting an
  // undrawn back buffer would show stale pixels.
  void Present();
  // Whether the frame just run was drawn.
  bool drewLastFrame() const { return drewLastFrame_; }

  // Called at the end of every frame (autoplay, benchmarks).
  void AddFrameHook(std::function<void()> fn) { frameHooks_.push_back(std::move(fn)); }

  // The tap that sees each frame's outside inputs (a run's recorder or its
  // replay); nullptr removes it. Not owned; it must outlive its use.
  void SetFrameTap(FrameTap* tap) { tap_ = tap; }
  FrameTap* frameTap() const { return tap_; }

  // The clock and the physics step carry: where the next frame starts from.
  struct ClockState {
    Time::State time;
    float physicsCarry = 0.0f;
  };
  ClockState clockState() const { return {context_.time.state(), physicsAccumulator_}; }
  // Between frames only.
  void RestoreClockState(const ClockState& state);

  static constexpr float kHeadlessFrameTime = 1.0f / 60.0f;
  // How long the "progress cannot be saved" notice stays up.
  static constexpr float kStoreNoticeSeconds = 8.0f;
  // The engine's own notice over the game (see storeProblem).
  NoticeBanner& notice() { return *notice_; }

 private:
  // Tells the input where the interface is and that gameplay claims the
  // keyboard's finger.
  void WireInput();
  // The first scene (options.scene or build index 0). Returns the exit code
  // when the run cannot start.
  std::optional<int> LoadFirstScene();

  AppOptions options_;
  AppDescription description_;
  EngineContext context_;
  Platform platform_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<Assets> assets_;
  std::unique_ptr<ads::HouseAdService> ads_;
  std::unique_ptr<NoticeBanner> notice_;
  std::unique_ptr<net::Network> network_;
  std::vector<std::function<void(nlohmann::json&)>> reporters_;
  std::vector<std::function<void()>> frameHooks_;
  std::string error_;
  std::string storeProblem_;
  FrameTimer frameTimer_;
  FrameTap* tap_ = nullptr;
  const InstructionCounter* fixedStepCounter_ = nullptr;
  std::uint64_t fixedStepInstructions_ = 0;
  std::uint64_t fixedStepsCounted_ = 0;
  float physicsAccumulator_ = 0.0f;
  long long framesRun_ = 0;
  bool quit_ = false;
  bool renderEveryFrame_;  // AppOptions::renderEveryFrame, always on in a window
  bool renderNextFrame_ = false;
  bool drewLastFrame_ = false;
  bool sdlStarted_ = false;
};

// The store's folder when --data-dir is not given: SDL's per-user
// preference folder for the description's organization and application
// (made if missing), or "." when SDL has none. Needs no SDL_Init.
std::string DefaultDataDir(const AppDescription& description);
// Why the store cannot use `dir`, for the player and the log ("/dev/null is
// not a folder").
std::string DataDirProblem(const std::string& dir);

// Registers the engine's flags (--headless, --frames, --scene, --data-dir,
// --screenshot, --seed, --report, --ads) to fill `options`.
void AddAppFlags(CommandLine& cli, AppOptions& options);

}  // namespace engine
