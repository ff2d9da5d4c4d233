// Component: a unit of behaviour on a scene object.
//
// Lifecycle, enforced by Scene and called only by the engine:
//
//   Awake        once, when the component exists and its object is active in the
//                hierarchy. When a scene loads (or a template is copied), every
//                object of the batch is created and every Awake has run before
//                any Start. A component added outside a batch wakes at once.
//                An object created hidden wakes the first time it is shown.
//   OnEnable     after Awake, and each time the component becomes active and
//                enabled again; OnDisable when it stops being so.
//   Start        once, before the component's first Update, at the start of
//                the update phase of the frame after it woke (the same frame
//                when it woke during scene load). Just before it, the fields
//                the component names in RequiredFields are checked once: a
//                component with an unset one logs one error line naming its
//                class, its object and each unset field, and is switched off
//                (SetEnabled(false)) instead of started.
//   Update       every frame, while active and enabled.
//   LateUpdate   every frame, after every Update, the tasks due this frame and
//                the animators.
//   OnCollisionEnter / OnTriggerEnter / OnTriggerStay / OnTriggerExit
//                after each fixed physics step, for the components on the
//                objects whose bodies or colliders are involved.
//   OnDestroy    when the object or the scene is destroyed, after OnDisable.
//
// Only components that override Update or LateUpdate are ticked, and only
// those that override OnTriggerStay hear it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

class Collider2D;
struct Collision2D;
class EngineContext;
class Scene;
class SceneObject;

// The fields a component needs set before it starts: the scene objects,
// partners and labels its scene builder wires, and the partners it looks up
// in Awake. Filled by Component::RequiredFields.
class FieldCheck {
 public:
  // Counts `name` as unset when `value` converts to false (a null pointer or
  // handle, an empty function, false).
  template <class T>
  void Require(const T& value, const char* name) {
    if (!static_cast<bool>(value)) missing_.push_back(name);
  }
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  std::vector<std::string> missing_;
};

class Component : public Referenceable {
 public:
  Component() = default;
  virtual ~Component() = default;

  SceneObject& Object() const { return *object_; }
  Scene& GetScene() const;
  EngineContext& Engine() const;
  const Time& GetTime() const;

  // A disabled component gets no frame callbacks; its object stays as it is.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // Components on the same object.
  template <class T>
  T* Get() const;

  // Starts a resumable task owned by this component. The task runs at once up
  // to its first wait. It is destroyed, never resumed, when this component is
  // destroyed or its scene unloads.
  TaskId StartTask(Task task);
  // Calls fn after `seconds` of game time (a task too).
  TaskId Invoke(std::function<void()> fn, float seconds);
  void StopTask(TaskId id);
  void StopAllTasks();

  // Names the fields that must be set before Start (see the lifecycle). After
  // the check has passed, the component may use them without a null test.
  virtual void RequiredFields(FieldCheck& /*check*/) const {}

  // Engine callbacks; see the lifecycle above.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() { overridesUpdate_ = false; }
  virtual void LateUpdate() { overridesLateUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter(Collider2D& /*other*/) {}
  virtual void OnTriggerStay(Collider2D& /*other*/) { overridesTriggerStay_ = false; }
  virtual void OnTriggerExit(Collider2D& /*other*/) {}

 private:
  friend class Scene;
  friend class SceneObject;
  friend class PhysicsWorld;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool destroyed_ = false;
  bool overridesUpdate_ = true;
  bool overridesLateUpdate_ = true;
  bool overridesTriggerStay_ = true;
  bool inUpdateList_ = false;
  bool inLateList_ = false;
};

}  // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {
template <class T>
T* Component::Get() const {
  return object_->Get<T>();
}
}  // namespace engine
