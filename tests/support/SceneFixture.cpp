/*
 * Starts a headless engine app for each test and lets the test drive it by hand. The constructor
 * gives the app a fresh data folder and a scripted network; the test then registers or builds a
 * scene, loads it and steps frames.
 */
#include "tests/support/SceneFixture.h"

#include <cstdlib>
#include <random>

#include "game/Game.h"
#include "sandbox/Sandbox.h"

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("lunadrift-test-" + std::to_string(rd()) + std::to_string(rd()));
    // create_directory returns false when the name is already taken, so the loop draws another;
    // other failures throw.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

SceneFixture::SceneFixture() {
  engine::AppOptions options;
  options.headless = true;
  options.dataDir = dataDir_.path().string();
  options.seed = 1;
  app_ = std::make_unique<engine::App>(options, game::Description());
  if (!app_->Init()) ADD_FAILURE() << "headless app did not start: " << app_->error();
  auto net = std::make_unique<ScriptedNetwork>(ctx().time);
  // The app takes ownership on the next line, so net_ only borrows the network and must not
  // outlive it.
  net_ = net.get();
  app_->SetNetwork(std::move(net));
}

SceneFixture::~SceneFixture() { app_.reset(); }

void SceneFixture::RegisterGameScenes() {
  // The game's scenes need its sprites, sounds and fonts; the asset load
  // costs some milliseconds, so engine-only tests skip it.
  game::PrepareApp(*app_);
  game::RegisterScenes(scenes(), sandbox::kScenes);
}

void SceneFixture::Load(const std::string& name) { ASSERT_TRUE(scenes().LoadSceneNow(name)); }

void SceneFixture::Build(const std::string& name, std::function<void(engine::Scene&)> builder) {
  // For a name already registered, `builder` is ignored and the earlier one stays in use.
  if (!scenes().HasScene(name)) scenes().Register(name, std::move(builder));
  Load(name);
}

void SceneFixture::Step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) app_->Frame(dt);
}

bool SceneFixture::StepUntil(const std::function<bool()>& pred, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    app_->Frame(engine::App::kHeadlessFrameTime);
  }
  // The last frame may have made it true: with maxFrames 2, `pred` is asked up to three times.
  return pred();
}

}  // namespace testsupport
