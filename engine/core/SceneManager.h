// SceneManager: the registered scenes, the current one, and the objects kept
// across loads. Loads happen at the end of the frame in which they are asked for.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class EngineContext;

// Fills a freshly made scene with its objects. Runs inside a batch, so every
// component is created before any wakes.
using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
 public:
  explicit SceneManager(EngineContext& engine);
  ~SceneManager();

  // Registers a scene; build indices follow the order of registration from 0.
  int Register(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  std::optional<int> IndexOf(std::string_view name) const;
  std::size_t sceneCount() const { return entries_.size(); }
  // The registered names in build order.
  std::vector<std::string> SceneNames() const;

  // Asks for a load at the end of this frame (the last request of a frame wins).
  // Returns false, with a logged message, for an unknown name or index.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  void ReloadScene();
  bool loadPending() const { return pending_.has_value(); }

  // Loads now. For the app's first scene and for tests, outside the frame loop.
  bool LoadSceneNow(std::string_view name);

  Scene* current() const { return current_.get(); }
  // The name of the current scene ("" before the first load).
  std::string currentSceneName() const { return current_ ? current_->name() : std::string(); }
  // The scene the player came from: the last one loaded before the current
  // scene under another name ("" before there was one). A reload keeps it,
  // so a scene that starts over still knows where it was opened from.
  const std::string& previousSceneName() const { return previous_; }
  // Holds the objects kept across loads.
  Scene& persistent() { return *persistent_; }

  // Keeps a root object alive across scene loads (it moves to the persistent
  // scene with its tasks). Objects carrying physics bodies cannot be kept.
  void KeepAcrossLoads(SceneObject& object);
  // Finds an object by name in the current scene, then among the kept ones.
  SceneObject* FindObject(std::string_view name) const;

  // The scenes the frame loop drives, current first.
  template <class Fn>
  void ForEachScene(Fn&& fn) {
    if (current_) fn(*current_);
    fn(*persistent_);
  }

  // Applies a pending load. Called by the app at the very end of the frame.
  void ApplyPendingLoad();

  // Called after each load with the new scene (reports, autoplay hooks).
  void SetOnLoaded(std::function<void(Scene&)> fn) { onLoaded_ = std::move(fn); }

 private:
  struct Entry {
    std::string name;
    SceneBuilder builder;
  };
  bool DoLoad(int index);

  EngineContext& engine_;
  std::vector<Entry> entries_;
  std::unique_ptr<Scene> current_;
  std::unique_ptr<Scene> persistent_;
  std::optional<int> pending_;
  std::string previous_;
  std::function<void(Scene&)> onLoaded_;
};

}  // namespace engine
