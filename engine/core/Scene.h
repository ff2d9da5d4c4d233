// Scene: owns its root objects, its per-scene systems and its tasks, and runs
// the component lifecycle for them (see Component.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/TaskScheduler.h"

namespace engine {

class Component;
class EngineContext;

// A template object: a name and a function that fills a fresh object with its
// components and children. Copies carry the template's name plus " (copy)".
struct Template {
  std::string name;
  std::function<void(SceneObject&)> build;
};

class Scene {
 public:
  Scene(EngineContext& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  EngineContext& engine() const { return engine_; }
  TaskScheduler& tasks() { return tasks_; }

  // Creates an empty root object (at the end of the root list).
  SceneObject& CreateObject(std::string name);
  // Creates a copy of a template at a world position. Every component of the
  // copy is created before any of them wakes.
  SceneObject& Instantiate(const Template& tmpl, Vec3 position = {}, SceneObject* parent = nullptr);

  // Batches: while one is open, components added anywhere in the scene wait
  // to wake until the outermost batch closes (scene load, template copy).
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  // The first object with this name, depth first over the roots in order,
  // active or not; nullptr when none.
  SceneObject* Find(std::string_view name) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindComponent() const {
    T* found = nullptr;
    ForEachObject([&](SceneObject& o) {
      if (!found) found = o.Get<T>();
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> out;
    ForEachObject([&](SceneObject& o) {
      for (T* t : o.GetAll<T>()) out.push_back(t);
    });
    return out;
  }
  void ForEachObject(const std::function<void(SceneObject&)>& fn) const;

  // The system of type T, made on first use (T must take Scene& in its constructor).
  template <class T>
  T& System() {
    auto it = systems_.find(std::type_index(typeid(T)));
    if (it != systems_.end()) return static_cast<T&>(*it->second);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    systemOrder_.push_back(owned.get());
    systems_.emplace(std::type_index(typeid(T)), std::move(owned));
    return ref;
  }
  template <class T>
  T* FindSystem() const {
    auto it = systems_.find(std::type_index(typeid(T)));
    return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  const std::vector<SceneSystem*>& Systems() const { return systemOrder_; }

  // Frame phases, called by the app in this order (see App.h).
  void FixedStep(float dt);
  void RunStarts();
  void RunUpdates();
  void RunTasks() { tasks_.RunDue(); }
  void RunAnimate(float dt);
  void RunLateUpdates();
  void RunEndOfFrame() { tasks_.RunEndOfFrame(); }
  void ProcessDestroys();

  // Number of objects (all depths), for reports and leak checks.
  std::size_t ObjectCount() const;

  // Grows whenever an object of this scene changes parent (or the scene
  // gains or loses a root from another scene), for caches of values that
  // depend on the hierarchy. Compare for equality only.
  std::uint32_t hierarchyVersion() const { return hierarchyVersion_; }
  // Grows whenever a component is added to an object of this scene. Compare
  // for equality only.
  std::uint32_t componentsVersion() const { return componentsVersion_; }

 private:
  friend class SceneObject;
  friend class SceneManager;
  friend class Component;

  void OnComponentAttached(Component& c);
  void Wake(Component& c);
  void ActivationChanged(SceneObject& root, bool nowActive);
  void NotifyEnabled(Component& c);
  void NotifyDisabled(Component& c);
  void QueueStart(Component& c);
  void QueueDestroy(SceneObject& o);
  void TearDown(SceneObject& o);
  void Forget(Component& c);
  // Moves a root object (and its subtree) into another scene.
  std::unique_ptr<SceneObject> DetachRoot(SceneObject& o);
  void AdoptRoot(std::unique_ptr<SceneObject> o);

  EngineContext& engine_;
  std::string name_;
  int buildIndex_;
  TaskScheduler tasks_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
  std::vector<SceneSystem*> systemOrder_;

  int batchDepth_ = 0;
  std::vector<Ref<Component>> pendingWake_;
  std::vector<Ref<Component>> startQueue_;
  bool startsPending_ = false;  // a start was queued or a component enabled since the last RunStarts pass
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  bool tearingDown_ = false;
  std::uint32_t hierarchyVersion_ = 0;
  std::uint32_t componentsVersion_ = 0;
};

}  // namespace engine
