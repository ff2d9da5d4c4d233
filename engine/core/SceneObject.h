// SceneObject: a named, tagged node of a scene with a transform, components
// and children. The scene owns its root objects; an object owns its
// components and children.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class Scene;

class SceneObject : public Referenceable {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // Showing and hiding. A hidden object and everything below it gets no frame
  // callbacks; its colliders and renderers are off. Components hear about the
  // change through OnEnable/OnDisable at once.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  Scene& GetScene() const { return *scene_; }
  SceneObject* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  // Creates a child at the end of the child list (drawn last among siblings).
  SceneObject& CreateChild(std::string name);
  // Moves this object under another parent (nullptr: a root of its scene),
  // keeping its local transform. Not allowed across scenes.
  void SetParent(SceneObject* parent);

  // Position among its siblings; a higher index draws later (in front). UI
  // objects are drawn by their RectTransform::layer first.
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }

  // Adds a component. During a scene or template build its Awake waits for the
  // end of the build; otherwise it wakes at once (when the object is active).
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    AttachComponent(std::move(owned));
    return ref;
  }
  // The first component of type T (or derived from it), or nullptr.
  template <class T>
  T* Get() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // The first T on this object or any object below it (active or not).
  template <class T>
  T* GetInChildren() const {
    if (T* t = Get<T>()) return t;
    for (const auto& child : children_) {
      if (T* t = child->GetInChildren<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // The first descendant with this name (depth first), or nullptr.
  SceneObject* FindChild(std::string_view name) const;

  // Destroys the object with its children at the end of the frame. Until then
  // it stays where it is; Ref handles read null afterwards.
  void Destroy();
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class Scene;
  friend class SceneManager;

  void AttachComponent(std::unique_ptr<Component> component);
  void RefreshActive(bool parentActive);
  void SetSceneRecursive(Scene& scene);
  std::vector<std::unique_ptr<SceneObject>>& SiblingList();

  Scene* scene_;
  SceneObject* parent_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
};

}  // namespace engine
