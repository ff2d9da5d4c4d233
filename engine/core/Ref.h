// Ref<T>: a non-owning handle to a component or scene object that reads as
// null once its target is destroyed, so a reference kept across a scene load
// (a static "live instance", a partner found in another scene) never dangles.
#pragma once

#include <memory>

namespace engine {

// Base for anything a Ref can point at: holds the token that expires on destruction.
class Referenceable {
 public:
  Referenceable() = default;
  Referenceable(const Referenceable&) = delete;
  Referenceable& operator=(const Referenceable&) = delete;

  std::weak_ptr<const void> AliveToken() const { return alive_; }

 protected:
  ~Referenceable() = default;

 private:
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target) : ptr_(target) {  // NOLINT(google-explicit-constructor)
    if (target) token_ = target->AliveToken();
  }
  Ref(T& target) : Ref(&target) {}  // NOLINT(google-explicit-constructor)

  T* get() const { return token_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace engine
