// The one headless fixture for scene tests: a real App without a window,
// stepped frame by frame, with a fresh data folder per test and a scripted
// network.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "tests/support/ScriptedNetwork.h"

namespace testsupport {

// A temporary folder removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture();
  ~SceneFixture() override;

  engine::App& app() { return *app_; }
  engine::EngineContext& ctx() { return app_->context(); }
  engine::SceneManager& scenes() { return app_->scenes(); }
  engine::Scene& scene() { return *app_->scenes().current(); }
  const std::filesystem::path& dataDir() const { return dataDir_.path(); }
  // The app's network: scripted, so no scene test reaches a real host.
  ScriptedNetwork& net() { return *net_; }

  // Loads the game's assets and fonts and registers its scenes, then the
  // development build's Sandbox, as the development game does (call before
  // Load to use them).
  void RegisterGameScenes();
  // Loads a registered scene at once.
  void Load(const std::string& name);
  // Registers (if new) and loads a scene built by `builder`.
  void Build(const std::string& name, std::function<void(engine::Scene&)> builder);
  // Frames are not drawn unless a test looks at pixels: a test that reads
  // the picture (or what drawing makes) turns drawing on for every frame.
  void DrawEveryFrame(bool draw = true) { app_->SetRenderEveryFrame(draw); }
  // Runs frames of `dt` seconds each (default: the headless 1/60 s).
  void Step(int frames = 1, float dt = engine::App::kHeadlessFrameTime);
  // Runs frames until `pred` holds or `maxFrames` have run; returns whether it held.
  bool StepUntil(const std::function<bool()>& pred, int maxFrames = 6000);

  engine::SceneObject* Find(const std::string& name) { return scenes().FindObject(name); }
  template <class T>
  T* FindComponent() {
    return scene().FindComponent<T>();
  }

 private:
  TempDir dataDir_;
  std::unique_ptr<engine::App> app_;
  ScriptedNetwork* net_ = nullptr;
};

}  // namespace testsupport
