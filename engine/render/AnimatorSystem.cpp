/*
 * Keeps a list of references to a scene's animators and advances them in the order they were
 * added. References that read null or whose animator now belongs to another scene are marked
 * during the pass and erased after it.
 */
#include "engine/render/AnimatorSystem.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/render/Animator.h"

namespace engine {

void AnimatorSystem::Add(Animator& animator) {
  for (const Ref<Animator>& r : animators_) {
    if (r.get() == &animator) return;
  }
  animators_.emplace_back(animator);
}

void AnimatorSystem::Animate(float dt) {
  bool prune = false;
  for (Ref<Animator>& ref : animators_) {
    Animator* a = ref.get();
    if (!a) {
      prune = true;
      continue;
    }
    if (&a->GetScene() != &scene()) {
      // Its object was kept across loads: the new scene's system takes it over.
      a->GetScene().System<AnimatorSystem>().Add(*a);
      // Nulled rather than erased here, because erasing inside the loop would invalidate its
      // iterators.
      ref = nullptr;
      prune = true;
      continue;
    }
    if (a->IsActiveAndEnabled()) a->Advance(dt);
  }
  if (prune) std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
}

}  // namespace engine
