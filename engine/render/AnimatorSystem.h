// AnimatorSystem: advances a scene's animators in the frame's animate phase
// (after Update and the tasks due, before LateUpdate), in the order they woke.
// Made by the first Animator of a scene to wake.
#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class Animator;

class AnimatorSystem : public SceneSystem {
 public:
  explicit AnimatorSystem(Scene& scene) : SceneSystem(scene) {}

  // Registers an animator of this scene (Animator::Awake does).
  void Add(Animator& animator);
  // Advances every active, enabled animator by `dt` seconds of scaled game time.
  void Animate(float dt) override;
  std::size_t animatorCount() const { return animators_.size(); }

 private:
  std::vector<Ref<Animator>> animators_;
};

}  // namespace engine
