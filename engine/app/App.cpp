#include "engine/app/App.h"

#include <SDL.h>
#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <charconv>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/ads/HouseAdService.h"
#include "engine/app/SceneRenderer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/CommandLine.h"
#include "engine/core/FileReplace.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/net/RealNetwork.h"
#include "engine/render/Assets.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScaledSprites.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/NoticeBanner.h"
#include "engine/ui/RichTextSprites.h"
#include "engine/ui/TextTexturePool.h"

namespace engine {

namespace {

// glibc gives a thread that finds the arenas in use an arena of its own (up
// to eight per core), and what is freed into an arena is reused only by the
// threads attached to it. The helper threads (the picture decoders at load,
// the resized-copy worker, the store's writer) allocate pictures that the
// main thread turns into textures and frees, so their arenas held some
// 40 MB of freed pictures that the main thread's textures could not reuse.
// With one arena for all, they can; the helpers allocate a few large blocks
// each, so they seldom wait for its lock. Set before the first helper starts.
void ShareOneAllocatorArena() {
#if defined(__GLIBC__)
  static const bool once = [] { return mallopt(M_ARENA_MAX, 1) == 1; }();
  (void)once;
#endif
}

// Gives the pages of freed blocks back to the system (after the picture
// decoders' surfaces are freed, for example).
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

App::App(AppOptions options, AppDescription description)
    : options_(std::move(options)),
      description_(std::move(description)),
      renderEveryFrame_(!options_.headless || options_.renderEveryFrame) {
  ShareOneAllocatorArena();
  SetLogPrefix(description_.logPrefix);
  context_.platform = &platform_;
  for (const auto& s : description_.inlineSprites) context_.Shared<RichTextSprites>().Set(s.set, s.index, s.sprite);
  if (options_.seed) context_.random.Seed(*options_.seed);
  scenes_ = std::make_unique<SceneManager>(context_);
  renderer_ = std::make_unique<Renderer>();
  input_ = std::make_unique<Input>();
  WireInput();
  audio_ = std::make_unique<AudioSystem>();
  store_ = std::make_unique<PreferenceStore>();
  // The frame-end flush hands the disk work (with its fsyncs) to the store's
  // writer thread; Save on quit still waits for it and writes synchronously.
  store_->SetBackgroundWrites(true);
  assets_ = std::make_unique<Assets>();
  context_.assets = assets_.get();
  context_.input = input_.get();
  context_.audio = audio_.get();
  audio_->SetAssets(assets_.get());  // clips load from <assets>/sounds
  context_.store = store_.get();
  ads_ = std::make_unique<ads::HouseAdService>(context_, options_.adsMode);
  context_.ads = ads_.get();
  notice_ = std::make_unique<NoticeBanner>(context_);
  network_ = std::make_unique<net::RealNetwork>();
  context_.network = network_.get();
  if (!options_.headless) {
    platform_.SetLinkOpener([](const std::string& url) {
      if (SDL_OpenURL(url.c_str()) == 0) return true;
      LogWarning(std::string("could not open a link: ") + SDL_GetError());
      return false;
    });
    platform_.SetClipboardWriter([](const std::string& text) {
      if (SDL_SetClipboardText(text.c_str()) == 0) return true;
      LogWarning(std::string("could not put text on the clipboard: ") + SDL_GetError());
      return false;
    });
    platform_.SetClipboardReader([] {
      std::string text;
      if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE) return text;
      if (char* c = SDL_GetClipboardText()) {
        text = c;
        SDL_free(c);
      }
      return text;
    });
  }
}

App::~App() {
  // Scenes first: their components still talk to audio and the store.
  scenes_.reset();
  network_.reset();  // after the scenes: their tasks let go of their requests first
  context_.network = nullptr;
  ads_.reset();  // restores the music gain; its textures go before the renderer
  notice_.reset();
  context_.Shared<TextTexturePool>().Clear();  // kept text textures, before the renderer
  context_.ads = nullptr;
  if (store_) store_->Save();
  audio_.reset();
  assets_.reset();  // textures go before their renderer
  renderer_.reset();
  if (sdlStarted_) {
    IMG_Quit();
    SDL_Quit();
  }
}

namespace {

bool IsHeadlessVideoDriver(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

constexpr const char* kNoDisplay = "no display: set DISPLAY, or use --headless";

}  // namespace

bool App::Init() {
  // A window needs a display. Without one SDL quietly falls back to its
  // offscreen driver, and the game would run unseen as fast as it can.
  // Only an explicit SDL_VIDEODRIVER (dummy, offscreen, kmsdrm, ...) says
  // otherwise.
  const char* askedVideo = SDL_getenv("SDL_VIDEODRIVER");
  const bool videoAsked = askedVideo != nullptr && *askedVideo != '\0';
  if (options_.headless) {
    // No window and no sound card: SDL's dummy drivers, set before SDL starts.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  } else if (!videoAsked && SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
    // Checked before SDL starts, so its drivers' own complaints (Wayland's
    // about XDG_RUNTIME_DIR) do not come first.
    error_ = kNoDisplay;
    return false;
  }
  // Touch and mouse events must not double: the input layer reads both itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  const Uint32 subsystems = options_.headless ? SDL_INIT_EVENTS
                                              : (SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
  if (SDL_Init(subsystems) != 0) {
    error_ = std::string("SDL could not start: ") + SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  if (!options_.headless && !videoAsked && IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "")) {
    error_ = kNoDisplay;
    return false;
  }
  // SDL detects the CPU's features lazily, into an unguarded static, the
  // first time a blitter or an audio converter is chosen. Detect them here,
  // before any helper thread (picture decoding, resized copies) can race the
  // main thread's audio set-up for it: a torn read there leaves SDL without
  // sample converters ("No conversion from source format to float").
  (void)SDL_HasSSE2();
  IMG_Init(IMG_INIT_PNG);

  Renderer::Options ro;
  ro.headless = options_.headless;
  ro.title = description_.title;
  ro.width = options_.width;
  ro.height = options_.height;
  if (!renderer_->Init(ro)) {
    error_ = "could not open the " + std::string(options_.headless ? "offscreen renderer" : "window") + ": " +
             renderer_->error();
    return false;
  }
  const Rect vp = renderer_->viewport();
  context_.screen = {static_cast<int>(vp.w), static_cast<int>(vp.h)};
  // A window without a touch screen is played with the mouse (or keys) until
  // the player shows otherwise.
  if (!options_.headless && SDL_GetNumTouchDevices() == 0) input_->SetInitialSource(InputSource::kMouse);

  (void)audio_->Init(options_.headless);  // without a device it says so once and stays silent
  const std::string dataDir = options_.dataDir.empty() ? DefaultDataDir(description_) : options_.dataDir;
  if (options_.memoryStore) {
    // Nothing to open: the store keeps its entries in memory.
  } else if (!store_->Open(dataDir)) {
    storeProblem_ = DataDirProblem(dataDir);
    LogWarning("progress cannot be saved: " + storeProblem_ + "; it is kept in memory until the game closes");
    notice_->Show("Progress cannot be saved: " + storeProblem_, kStoreNoticeSeconds);
  }
  return true;
}

bool App::LoadAssets(const std::string& folder) {
  const bool loaded = assets_->Load(folder, options_.noTextures ? nullptr : renderer_->sdl());
  ReturnFreedMemory();  // the decoded pictures, now copied into textures
  ScaledSprites* scaled = renderer_->scaledSprites();
  if (scaled && !options_.noTextures && (!options_.headless || options_.renderEveryFrame)) {
    // Resized copies of every sprite at the size an unscaled object has
    // under a default camera, made in the background while the first scene
    // runs, largest (the slowest to draw scaled) first. (Headless runs that
    // draw only a screenshot would never use them.)
    // Held until the first frame is on screen (Present): on two busy cores
    // the copies would otherwise slow that frame down.
    scaled->Hold();
    const float pixelsPerWorldUnit = renderer_->viewport().h / Camera::kDefaultHeight;
    std::vector<const Sprite*> sprites;
    assets_->ForEachSprite([&sprites](const Sprite& s) { sprites.push_back(&s); });
    std::stable_sort(sprites.begin(), sprites.end(), [](const Sprite* a, const Sprite* b) {
      return static_cast<long long>(a->width) * a->height > static_cast<long long>(b->width) * b->height;
    });
    for (const Sprite* s : sprites) {
      const float k = pixelsPerWorldUnit / s->pixelsPerUnit;
      scaled->Prepare(*s, static_cast<int>(std::lround(static_cast<float>(s->width) * k)),
                      static_cast<int>(std::lround(static_cast<float>(s->height) * k)));
    }
  }
  if (SDL_Window* window = renderer_->window()) {
    // The window's icon is the "AppIcon" sprite's picture; a missing file
    // leaves SDL's default icon.
    const std::string iconPath = folder + "/sprites/AppIcon.png";
    if (SDL_Surface* icon = IMG_Load(iconPath.c_str())) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    } else {
      LogWarning("no window icon at " + iconPath + ": " + IMG_GetError());
    }
  }
  return loaded;
}

void App::SetNetwork(std::unique_ptr<net::Network> network) {
  network_ = std::move(network);
  context_.network = network_.get();
}

void App::SetInput(std::unique_ptr<Input> input) {
  input_ = std::move(input);
  context_.input = input_.get();
  WireInput();
}

void App::WireInput() {
  // The keys' finger goes down only for gameplay that claims it, and never
  // where the interface would take the touch.
  input_->SetVirtualFingerNeedsClaim(true);
  input_->SetNoUiProbe([this](Vec2 p) { return IsPointerOverUI(*scenes_, p); });
  input_->SetClipboardReader([this] { return platform_.GetClipboardText(); });
}

std::string DefaultDataDir(const AppDescription& description) {
  char* pref = SDL_GetPrefPath(description.organization.c_str(), description.application.c_str());
  std::string dir = pref ? pref : ".";
  SDL_free(pref);
  return dir;
}

std::string DataDirProblem(const std::string& dir) {
  if (dir.empty()) return "there is no folder for it";
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) return dir + " is not a folder";
  return dir + " cannot be made or used";
}

void App::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) platform_.NotifyFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) platform_.NotifyFocus(true);
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) renderer_->UpdateViewport();
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F11 ||
            (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0)) {
          if (e.key.repeat == 0) renderer_->ToggleFullscreen();
          continue;
        }
        break;
      default:
        break;
    }
    input_->HandleEvent(e);
  }
}

void App::RestoreClockState(const ClockState& state) {
  context_.time.Restore(state.time);
  physicsAccumulator_ = state.physicsCarry;
}

float QuantiseFrameTime(double measuredSeconds, double& carry) {
  constexpr double kStep = 0.001;
  constexpr long long kMaxSteps = 250;
  if (!(measuredSeconds >= 0.0)) measuredSeconds = 0.0;
  const double want = measuredSeconds + carry;
  long long steps = std::llround(want / kStep);
  if (steps < 0) steps = 0;
  if (steps >= kMaxSteps) {
    // A stall: one slow frame, and nothing of it owed to the next ones.
    carry = 0.0;
    return static_cast<float>(kMaxSteps) / 1000.0f;
  }
  carry = want - static_cast<double>(steps) * kStep;
  return static_cast<float>(steps) / 1000.0f;
}

void App::Frame(float dt) {
  frameTimer_.Begin();
  if (tap_) tap_->BeforeFrame(dt);
  context_.time.BeginFrame(dt);
  audio_->AdvanceClock(dt);  // real time: the time scale does not touch audio

  // Fixed physics steps on game time: none at time scale 0.
  physicsAccumulator_ += context_.time.deltaTime();
  // A very slow frame must not snowball into ever more steps.
  constexpr int kMaxStepsPerFrame = 8;
  int steps = 0;
  while (physicsAccumulator_ >= Time::kFixedDeltaTime - 1e-6f && steps < kMaxStepsPerFrame) {
    physicsAccumulator_ -= Time::kFixedDeltaTime;
    ++steps;
    const std::uint64_t before = fixedStepCounter_ ? fixedStepCounter_->Read() : 0;
    scenes_->ForEachScene([](Scene& s) { s.FixedStep(Time::kFixedDeltaTime); });
    if (fixedStepCounter_) {
      fixedStepInstructions_ += fixedStepCounter_->Read() - before;
      ++fixedStepsCounted_;
    }
  }
  if (steps == kMaxStepsPerFrame) physicsAccumulator_ = 0.0f;

  Rect vp = renderer_->viewport();
  if (tap_) tap_->View(vp);
  context_.screen = {static_cast<int>(vp.w), static_cast<int>(vp.h)};
  // A window without a touch screen is played with the mouse (or keys) until
  // the player shows otherwise.
  if (!options_.headless && SDL_GetNumTouchDevices() == 0) input_->SetInitialSource(InputSource::kMouse);
  input_->BeginFrame(vp);
  ads_->BeginFrame(*input_);  // a showing video takes the touches (context_.input) from the game
  if (tap_) tap_->AfterInput();

  scenes_->ForEachScene([](Scene& s) { s.RunStarts(); });
  scenes_->ForEachScene([](Scene& s) { s.RunUpdates(); });
  // Answers that arrived resume their tasks in this frame's task phase.
  network_->Pump();
  scenes_->ForEachScene([](Scene& s) { s.RunTasks(); });
  const float sdt = context_.time.deltaTime();
  scenes_->ForEachScene([sdt](Scene& s) { s.RunAnimate(sdt); });
  scenes_->ForEachScene([](Scene& s) { s.RunLateUpdates(); });

  frameTimer_.Lap(&FrameTiming::logicNs);
  // A frame that ends in a scene load is not drawn: its picture would be
  // replaced by the new scene's at once, so the last one stays up a frame
  // longer instead, and the frame that builds the new scene does not also
  // pay for drawing the old one. A screenshot frame is always drawn.
  drewLastFrame_ = renderNextFrame_ || (renderEveryFrame_ && !scenes_->loadPending());
  if (drewLastFrame_) {
    if (ads_->coversScreen()) {
      // The card hides the scenes entirely; drawing them too would double
      // the cost of every frame the ad shows (the software renderer's most).
      renderer_->BeginFrame(Color{0.0f, 0.0f, 0.0f, 1.0f});
    } else {
      DrawScenes(*renderer_, *scenes_);
    }
    ads_->Draw(*renderer_);  // over everything
    notice_->Draw(*renderer_);  // what the engine has to tell the player, over the card too
  }
  renderNextFrame_ = false;
  frameTimer_.Lap(&FrameTiming::renderNs);

  scenes_->ForEachScene([](Scene& s) { s.RunEndOfFrame(); });
  scenes_->ForEachScene([](Scene& s) { s.ProcessDestroys(); });
  frameTimer_.Lap(&FrameTiming::logicNs);
  if (tap_) tap_->AfterFrame();  // the frame's scene still stands, even when it is replaced now
  scenes_->ApplyPendingLoad();
  frameTimer_.Lap(&FrameTiming::sceneLoadNs);
  store_->FlushIfChanged();
  frameTimer_.Lap(&FrameTiming::storeNs);
  frameTimer_.End();
  ++framesRun_;
  for (auto& hook : frameHooks_) hook();
}

void App::Present() {
  if (!drewLastFrame_) return;
  renderer_->Present();
  if (ScaledSprites* scaled = renderer_->scaledSprites()) scaled->Resume();
}

std::optional<int> App::LoadFirstScene() {
  if (scenes_->sceneCount() == 0) {
    std::fprintf(stderr, "%s: no scene is registered\n", description_.logPrefix.c_str());
    return 1;
  }
  if (options_.scene.empty()) {
    scenes_->LoadScene(0);
    scenes_->ApplyPendingLoad();
    return std::nullopt;
  }
  if (!scenes_->HasScene(options_.scene)) {
    std::string names;
    for (const std::string& n : scenes_->SceneNames()) names += (names.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "%s: no scene named '%s' (the scenes are %s)\n", description_.logPrefix.c_str(),
                 options_.scene.c_str(), names.c_str());
    return 2;
  }
  if (!scenes_->LoadSceneNow(options_.scene)) return 2;
  return std::nullopt;
}

int App::Run() {
  // A screenshot that cannot be written is refused before the run, not
  // discovered after it.
  if (!options_.screenshot.empty()) {
    std::string why;
    if (!CanReplaceFile(options_.screenshot, &why)) {
      std::fprintf(stderr, "%s: screenshot: %s\n", description_.logPrefix.c_str(), why.c_str());
      return 1;
    }
  }
  if (auto code = LoadFirstScene()) return *code;

  using SteadyClock = std::chrono::steady_clock;
  auto last = SteadyClock::now();
  double frameTimeCarry = 0.0;
  while (!quit_ && (options_.frames < 0 || framesRun_ < options_.frames)) {
    float dt = kHeadlessFrameTime;
    if (!options_.headless) {
      PumpEvents();
      const auto now = SteadyClock::now();
      // Whole milliseconds; a stall (window dragged, debugger) counts as one
      // slow frame, not a leap.
      dt = QuantiseFrameTime(std::chrono::duration<double>(now - last).count(), frameTimeCarry);
      last = now;
    } else {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit_ = true;
      }
    }
    const bool last_frame = options_.frames >= 0 && framesRun_ + 1 >= options_.frames;
    if (last_frame && !options_.screenshot.empty()) renderNextFrame_ = true;
    Frame(dt);
    if ((last_frame || quit_) && !options_.screenshot.empty()) {
      if (!renderer_->SaveScreenshot(options_.screenshot)) {
        store_->Save();
        return 1;
      }
    }
    Present();
  }
  store_->Save();
  if (options_.report) std::printf("%s\n", ReportLine().c_str());
  std::fflush(stdout);
  return 0;
}

std::string App::ReportLine() const {
  nlohmann::json j;
  j["scene"] = scenes_->currentSceneName();
  j["frames"] = framesRun_;
  j["gameTime"] = context_.time.time();
  for (const auto& fn : reporters_) fn(j);
  // Labels may hold whatever a server sent: bytes that are not UTF-8 are
  // written as U+FFFD instead of ending the report.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AddAppFlags(CommandLine& cli, AppOptions& o) {
  cli.AddSwitch("--headless", "no window and no audio device; fixed 60 Hz frames", &o.headless);
  cli.AddValue("--frames", "N", "run N frames, then exit (N >= 1)", [&o](std::string_view v) {
    long long n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || n < 1) return false;
    o.frames = n;
    return true;
  });
  cli.AddString("--scene", "NAME", "start in the scene NAME", &o.scene);
  cli.AddString("--data-dir", "DIR", "keep the save file in DIR", &o.dataDir);
  cli.AddString("--screenshot", "FILE", "save the last frame as a PNG", &o.screenshot);
  cli.AddValue("--seed", "N", "seed the random generator with N (a whole number >= 0)", [&o](std::string_view v) {
    std::uint64_t n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size()) return false;
    o.seed = n;
    return true;
  });
  cli.AddSwitch("--report", "print one JSON line with the game's state at exit", &o.report);
  cli.AddValue("--ads", "MODE", "house ads: normal, off (never ready), fail (showing fails), quick (1 s videos)",
               [&o](std::string_view v) {
                 const auto mode = ads::ParseAdMode(v);
                 if (mode) o.adsMode = *mode;
                 return mode.has_value();
               });
}

}  // namespace engine
