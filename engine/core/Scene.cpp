/*
 * Carries components through Awake, OnEnable, Start, the updates and OnDestroy, and owns the
 * object tree they hang on. A new component wakes at once, or waits in pendingWake_ while a batch
 * is open or its object is hidden. Waking enables it and queues its Start, and RunStarts then puts
 * it on the update lists. Flags on the component (awoken_, enabledCalled_, started_, destroyed_)
 * record how far it has come, so that a step is not repeated. QueueDestroy only notes an object;
 * ProcessDestroys runs its last callbacks and frees it.
 */
#include "engine/core/Scene.h"

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"

#include <cxxabi.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {

// ---- Component ------------------------------------------------------------------

Scene& Component::GetScene() const { return object_->GetScene(); }
EngineContext& Component::Engine() const { return object_->GetScene().engine(); }
const Time& Component::GetTime() const { return Engine().time; }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

// Before the component wakes, or while its object is hidden, only the flag changes; Wake or
// ActivationChanged reads it later.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!awoken_ || !object_->activeInHierarchy()) return;
  if (enabled) {
    GetScene().NotifyEnabled(*this);
  } else {
    GetScene().NotifyDisabled(*this);
  }
}

TaskId Component::StartTask(Task task) {
  if (destroyed_) return 0;  // a destroyed component's task would never run
  return GetScene().tasks().Start(std::move(task), this);
}

namespace {
// fn is taken by value so that the coroutine frame owns it through the wait; a reference would
// dangle once Invoke returned.
Task InvokeAfter(std::function<void()> fn, float seconds) {
  co_await Seconds(seconds);
  fn();
}
}  // namespace

TaskId Component::Invoke(std::function<void()> fn, float seconds) {
  return StartTask(InvokeAfter(std::move(fn), seconds));
}

void Component::StopTask(TaskId id) { GetScene().tasks().Stop(id); }
void Component::StopAllTasks() { GetScene().tasks().StopOwner(this); }

// ---- Required fields --------------------------------------------------------------

namespace {

std::string ClassName(const Component& c) {
  const char* mangled = typeid(c).name();
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free. If it fails, the mangled name is
  // used.
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

std::string ObjectPath(const SceneObject& o) {
  std::string path = o.name();
  // Prepends each ancestor: "Icon" under "Button" under "Menu" grows to "Button/Icon", then
  // "Menu/Button/Icon".
  for (const SceneObject* p = o.Parent(); p; p = p->Parent()) path = p->name() + "/" + path;
  return path;
}

// Runs the component's field check; on failure says so once and switches the
// component off.
bool PassesFieldCheck(Component& c) {
  FieldCheck check;
  c.RequiredFields(check);
  if (check.missing().empty()) return true;
  std::string fields;
  for (const std::string& f : check.missing()) fields += (fields.empty() ? "" : ", ") + f;
  LogError(c.GetScene().name() + ": " + ClassName(c) + " on \"" + ObjectPath(c.Object()) + "\" has no " + fields +
           " (set where the scene is built); it stays off");
  c.SetEnabled(false);
  return false;
}

}  // namespace

// ---- Scene ----------------------------------------------------------------------

Scene::Scene(EngineContext& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex), tasks_(engine.time) {}

Scene::~Scene() {
  // Makes Forget a no-op, so TearDown does not search the update lists for each component.
  tearingDown_ = true;
  tasks_.StopAll();
  // Disable and destroy callbacks first, while every object still exists, so
  // OnDestroy may look at its partners.
  for (auto& root : roots_) TearDown(*root);
  updaters_.clear();
  lateUpdaters_.clear();
  // Objects are freed before the systems, so component destructors run while the systems still
  // exist.
  roots_.clear();
  systemOrder_.clear();
  systems_.clear();
}

SceneObject& Scene::CreateObject(std::string name) {
  roots_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  return *roots_.back();
}

SceneObject& Scene::Instantiate(const Template& tmpl, Vec3 position, SceneObject* parent) {
  BeginBatch();
  SceneObject& obj = parent ? parent->CreateChild(tmpl.name + " (copy)") : CreateObject(tmpl.name + " (copy)");
  if (tmpl.build) tmpl.build(obj);
  // Set inside the batch, so Awake in the copy already sees this position. Within an outer batch,
  // such as a scene load, the copy sleeps until that one closes.
  obj.GetTransform().SetPosition(position);
  EndBatch();
  return obj;
}

void Scene::EndBatch() {
  assert(batchDepth_ > 0);
  if (--batchDepth_ > 0) return;
  // Wake in creation order. Waking may add components; they join this pass.
  for (std::size_t i = 0; i < pendingWake_.size(); ++i) {
    Component* c = pendingWake_[i].get();
    // Wakes through the component's own scene, since an earlier Awake may have moved its object.
    // It may also be awake already, if an Awake opened and closed a batch of its own.
    if (c && !c->awoken_ && !c->destroyed_ && c->object_->activeInHierarchy()) c->GetScene().Wake(*c);
  }
  // Objects still hidden keep their components asleep until first shown.
  std::erase_if(pendingWake_, [](const Ref<Component>& r) { return !r || r->awoken_; });
}

void Scene::OnComponentAttached(Component& c) {
  if (batchDepth_ > 0 || !c.object_->activeInHierarchy()) {
    pendingWake_.emplace_back(&c);
    return;
  }
  Wake(c);
}

void Scene::Wake(Component& c) {
  // Set before Awake runs, so that an activity change or a closing batch inside Awake cannot wake
  // the component a second time.
  c.awoken_ = true;
  c.Awake();
  if (c.destroyed_) return;
  // Awake may have moved the object to the kept-across-loads scene.
  if (c.enabled_ && c.object_->activeInHierarchy()) c.GetScene().NotifyEnabled(c);
}

void Scene::NotifyEnabled(Component& c) {
  // enabledCalled_ makes OnEnable and OnDisable alternate, however many of enabling, showing and
  // waking lead here.
  if (c.enabledCalled_) return;
  c.enabledCalled_ = true;
  startsPending_ = true;  // a queued Start that waited for this may run now
  c.OnEnable();
  if (!c.started_) QueueStart(c);
}

void Scene::NotifyDisabled(Component& c) {
  // A component that never got OnEnable, such as one disabled before it woke, gets no OnDisable
  // either.
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.OnDisable();
}

void Scene::QueueStart(Component& c) {
  // Keeps one entry per component: one that was hidden before its Start and is shown again keeps
  // its old place in the queue.
  if (c.startQueued_ || c.started_) return;
  c.startQueued_ = true;
  startsPending_ = true;
  startQueue_.emplace_back(&c);
}

void Scene::ActivationChanged(SceneObject& root, bool nowActive) {
  // Walk the subtree whose effective activity flipped.
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    for (auto& comp : o->components_) {
      Component& c = *comp;
      if (c.destroyed_) continue;
      if (nowActive) {
        if (!c.awoken_) {
          // In an open batch the component is left to EndBatch, which finds it in pendingWake_.
          if (batchDepth_ == 0) Wake(c);
        } else if (c.enabled_) {
          NotifyEnabled(c);
        }
      } else if (c.awoken_) {
        NotifyDisabled(c);
      }
    }
    for (auto& child : o->children_) {
      // A child switched off itself was inactive before and stays so, and its subtree with it.
      if (child->activeSelf_) stack.push_back(child.get());
    }
  }
}

void Scene::RunStarts() {
  // The queue keeps the components that wait hidden or disabled (pooled
  // copies); such a component can only become ready through NotifyEnabled,
  // so without a new start or an enable since the last pass there is
  // nothing to do.
  if (!startsPending_) return;
  // Cleared before the loop, so an enable during this pass asks for another pass.
  startsPending_ = false;
  // Starts may create objects whose components wake and queue more starts;
  // they run in this same pass.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    // A component whose object changed scene gets its Start from the new scene's queue, which
    // AdoptRoot fills.
    if (!c || c->started_ || c->destroyed_ || &c->GetScene() != this) continue;
    if (!c->IsActiveAndEnabled()) continue;  // waits until shown again
    // Set before the field check and Start, so a component that fails the check, or toggles itself
    // inside Start, is not queued again.
    c->started_ = true;
    c->startQueued_ = false;
    if (!PassesFieldCheck(*c)) continue;
    c->Start();
    if (c->destroyed_) continue;
    // Joined only after Start, so Update cannot come first. If Start moved the object to another
    // scene, AdoptRoot has already listed the component there and set inUpdateList_, which
    // prevents a second entry here.
    if (c->overridesUpdate_ && !c->inUpdateList_) {
      c->inUpdateList_ = true;
      updaters_.push_back(c);
    }
    if (c->overridesLateUpdate_ && !c->inLateList_) {
      c->inLateList_ = true;
      lateUpdaters_.push_back(c);
    }
  }
  // Entries that are merely hidden or disabled stay for a later pass.
  std::erase_if(startQueue_, [this](const Ref<Component>& r) {
    return !r || r->started_ || r->destroyed_ || &r->GetScene() != this;
  });
}

void Scene::RunUpdates() {
  // Components added to the list during this loop (by Start elsewhere) wait a frame.
  const std::size_t n = updaters_.size();
  bool prune = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = updaters_[i];
    // A null slot is one that Forget emptied, for a component destroyed or moved to another scene.
    if (!c || !c->IsActiveAndEnabled()) continue;
    c->Update();
    // The flag is read after the call: a component for which it is now false loses its slot and is
    // not visited again.
    if (!c->overridesUpdate_) {
      updaters_[i] = nullptr;
      c->inUpdateList_ = false;
      prune = true;
    }
  }
  if (prune) std::erase(updaters_, nullptr);
}

// Works as RunUpdates does, on its own list and flag.
void Scene::RunLateUpdates() {
  const std::size_t n = lateUpdaters_.size();
  bool prune = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = lateUpdaters_[i];
    if (!c || !c->IsActiveAndEnabled()) continue;
    c->LateUpdate();
    if (!c->overridesLateUpdate_) {
      lateUpdaters_[i] = nullptr;
      c->inLateList_ = false;
      prune = true;
    }
  }
  if (prune) std::erase(lateUpdaters_, nullptr);
}

// Index loops: a callback may make the scene's first system of a new kind.
void Scene::FixedStep(float dt) {
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->FixedStep(dt);
}

void Scene::RunAnimate(float dt) {
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->Animate(dt);
}

void Scene::QueueDestroy(SceneObject& o) { destroyQueue_.emplace_back(&o); }

// Children go before the object's own components. A component that never woke gets neither
// OnDisable nor OnDestroy.
void Scene::TearDown(SceneObject& o) {
  for (auto& child : o.children_) TearDown(*child);
  for (auto& comp : o.components_) {
    Component& c = *comp;
    if (c.destroyed_) continue;
    if (c.awoken_) {
      NotifyDisabled(c);
      c.OnDestroy();
    }
    c.destroyed_ = true;
    // Comes after OnDestroy, so a task started in that callback is stopped too.
    tasks_.StopOwner(&c);
    Forget(c);
  }
}

void Scene::Forget(Component& c) {
  if (tearingDown_) return;  // the lists are cleared wholesale
  // The slot is nulled, not erased, because RunUpdates may be walking the list by index; erasing
  // would shift the next component into a place already passed.
  if (c.inUpdateList_) std::replace(updaters_.begin(), updaters_.end(), &c, static_cast<Component*>(nullptr));
  if (c.inLateList_) std::replace(lateUpdaters_.begin(), lateUpdaters_.end(), &c, static_cast<Component*>(nullptr));
  c.inUpdateList_ = c.inLateList_ = false;
}

void Scene::ProcessDestroys() {
  // Destroy callbacks may destroy more objects; keep going until none are left.
  while (!destroyQueue_.empty()) {
    // Taken out first, so destroys asked for by callbacks collect in destroyQueue_ and run in the
    // next round.
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : queue) {
      SceneObject* o = ref.get();
      // Null when an earlier entry already freed this object along with its ancestor.
      if (!o) continue;
      TearDown(*o);
      auto& siblings = o->SiblingList();
      auto it = std::find_if(siblings.begin(), siblings.end(), [o](const auto& p) { return p.get() == o; });
      if (it != siblings.end()) siblings.erase(it);  // frees o and its subtree
    }
  }
  std::erase(updaters_, nullptr);
  std::erase(lateUpdaters_, nullptr);
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->EndFrame();
}

// Passes ownership of a root to the caller, or returns null when this scene does not hold it. No
// lifecycle callback runs. Entries left in startQueue_ are dropped by RunStarts once the object
// belongs to another scene.
std::unique_ptr<SceneObject> Scene::DetachRoot(SceneObject& o) {
  assert(o.parent_ == nullptr && "only root objects can change scene");
  auto it = std::find_if(roots_.begin(), roots_.end(), [&o](const auto& p) { return p.get() == &o; });
  if (it == roots_.end()) return nullptr;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  roots_.erase(it);
  ++hierarchyVersion_;
  // The components leave this scene's lists; the new scene takes them up.
  std::vector<SceneObject*> stack{owned.get()};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    for (auto& comp : cur->components_) Forget(*comp);
    for (auto& child : cur->children_) stack.push_back(child.get());
  }
  return owned;
}

// Takes each component up at the stage it had reached, without repeating Awake or OnEnable:
// started ones rejoin the update lists, enabled ones waiting for Start are queued here, and
// sleeping ones go to pendingWake_.
void Scene::AdoptRoot(std::unique_ptr<SceneObject> o) {
  SceneObject& ref = *o;
  roots_.push_back(std::move(o));
  ++hierarchyVersion_;
  ref.SetSceneRecursive(*this);
  std::vector<SceneObject*> stack{&ref};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    for (auto& comp : cur->components_) {
      Component& c = *comp;
      if (c.destroyed_) continue;
      if (c.started_) {
        if (c.overridesUpdate_) { c.inUpdateList_ = true; updaters_.push_back(&c); }
        if (c.overridesLateUpdate_) { c.inLateList_ = true; lateUpdaters_.push_back(&c); }
      } else if (c.awoken_ && c.enabledCalled_) {
        // The flag may still be set from the old scene's queue, and QueueStart would then return
        // without adding an entry.
        c.startQueued_ = false;
        QueueStart(c);
      } else if (!c.awoken_) {
        pendingWake_.emplace_back(&c);
      }
    }
    for (auto& child : cur->children_) stack.push_back(child.get());
  }
}

SceneObject* Scene::Find(std::string_view name) const {
  for (const auto& root : roots_) {
    // Its subtree is skipped as well, since it is freed with the root.
    if (root->destroyPending_) continue;
    if (root->name_ == name) return root.get();
    if (SceneObject* found = root->FindChild(name)) return found;
  }
  return nullptr;
}

// Visits an object before its children, siblings in order: roots A (children A1, A2) and B give A,
// A1, A2, B. Pushing in reverse puts the first sibling on top of the stack. Children are read
// after fn runs, so fn may add some and they are visited; new roots are not.
void Scene::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
  std::vector<SceneObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    fn(*o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  ForEachObject([&](SceneObject& o) {
    // The walk cannot stop early, so !found keeps the first match while the rest is still visited.
    if (!found && o.tag() == tag && !o.destroyPending()) found = &o;
  });
  return found;
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  ForEachObject([&](SceneObject& o) {
    if (o.tag() == tag && !o.destroyPending()) out.push_back(&o);
  });
  return out;
}

// Includes inactive objects and those still waiting to be destroyed.
std::size_t Scene::ObjectCount() const {
  std::size_t n = 0;
  ForEachObject([&](SceneObject&) { ++n; });
  return n;
}

}  // namespace engine
