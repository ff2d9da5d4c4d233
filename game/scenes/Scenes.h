// Scene builders: one function a scene, filling a fresh scene with its
// objects, components, wiring and templates.
#pragma once

namespace engine {
class Scene;
}

namespace game::scenes {

inline constexpr const char* kLaunch = "Launch";

void BuildLaunch(engine::Scene& scene);

}  // namespace game::scenes
