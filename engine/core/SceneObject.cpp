/*
 * Keeps the object tree consistent: who owns a node, its place among its siblings and whether it
 * counts as active. Roots live in the scene's list and other nodes in their parent's children_;
 * SiblingList picks between the two by parent_. A change of activity is first worked out for the
 * whole subtree and then reported to the scene once, for the top object. Destroy only queues the
 * object with the scene.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() {
  // Children first, then components, in reverse order of creation.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  ++scene_->componentsVersion_;
  // The component already has its owner and its place in components_ here, as the scene may wake
  // it within this call.
  scene_->OnComponentAttached(c);
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  const bool before = activeInHierarchy_;
  RefreshActive(parentActive);
  // Under a hidden parent, SetActive(true) changes activeSelf_ but not activeInHierarchy_, so the
  // scene hears nothing.
  if (before != activeInHierarchy_) scene_->ActivationChanged(*this, activeInHierarchy_);
}

void SceneObject::RefreshActive(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto& child : children_) child->RefreshActive(activeInHierarchy_);
}

SceneObject& SceneObject::CreateChild(std::string name) {
  auto child = std::make_unique<SceneObject>(*scene_, std::move(name));
  child->parent_ = this;
  child->activeInHierarchy_ = activeInHierarchy_ && child->activeSelf_;
  children_.push_back(std::move(child));
  return *children_.back();
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::SiblingList() {
  return parent_ ? parent_->children_ : scene_->roots_;
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_) return;
  assert((!parent || &parent->GetScene() == scene_) && "SetParent cannot move an object to another scene");
  for (SceneObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      LogError("SetParent: an object cannot become its own descendant; call ignored");
      return;
    }
  }
  // Must be taken before parent_ changes, because SiblingList follows parent_; the later call then
  // gives the new list.
  auto& from = SiblingList();
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  ++scene_->hierarchyVersion_;
  SiblingList().push_back(std::move(self));
  const bool before = activeInHierarchy_;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  if (before != activeInHierarchy_) scene_->ActivationChanged(*this, activeInHierarchy_);
}

int SceneObject::SiblingIndex() const {
  auto& list = const_cast<SceneObject*>(this)->SiblingList();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  const int current = SiblingIndex();
  if (current < 0) return;
  const int last = static_cast<int>(list.size()) - 1;
  const int target = std::clamp(index, 0, last);
  if (target == current) return;
  std::unique_ptr<SceneObject> self = std::move(list[static_cast<std::size_t>(current)]);
  // target is the final position, counted after this removal: with A, B, C, D, moving A to 2 gives
  // B, C, A, D.
  list.erase(list.begin() + current);
  list.insert(list.begin() + target, std::move(self));
}

void SceneObject::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(SiblingList().size()) - 1); }

SceneObject* SceneObject::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    // Skips the whole subtree, though the descendants' own destroyPending_ may still be false.
    if (child->destroyPending_) continue;
    if (child->name_ == name) return child.get();
    if (SceneObject* found = child->FindChild(name)) return found;
  }
  return nullptr;
}

void SceneObject::Destroy() {
  if (destroyPending_) return;
  // Set before queueing, so a repeated call returns early and the object is queued once.
  destroyPending_ = true;
  scene_->QueueDestroy(*this);
}

// Repoints scene_ through the subtree only; parent links, root lists and version counters stay
// untouched.
void SceneObject::SetSceneRecursive(Scene& scene) {
  scene_ = &scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

}  // namespace engine
