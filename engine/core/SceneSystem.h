// SceneSystem: a per-scene service (the physics world, the animators, the
// canvas) that the frame loop drives at fixed points of the frame. A scene
// creates each kind on first use through Scene::System<T>().
#pragma once

namespace engine {

class Scene;

class SceneSystem {
 public:
  explicit SceneSystem(Scene& scene) : scene_(scene) {}
  virtual ~SceneSystem() = default;
  SceneSystem(const SceneSystem&) = delete;
  SceneSystem& operator=(const SceneSystem&) = delete;

  // One fixed physics step of `dt` seconds of game time, with its callbacks.
  virtual void FixedStep(float /*dt*/) {}
  // After the frame's tasks, before LateUpdate: animators choose their frame.
  virtual void Animate(float /*dt*/) {}
  // After deferred destroys, before the scene is torn down or the next frame.
  virtual void EndFrame() {}

  Scene& scene() const { return scene_; }

 private:
  Scene& scene_;
};

}  // namespace engine
