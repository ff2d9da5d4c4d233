#include "engine/app/SceneRenderer.h"

#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/UiRenderer.h"

namespace engine {

void DrawScenes(Renderer& renderer, SceneManager& scenes) {
  // The current scene's camera gives the sky; without one, the default sky.
  const Camera* camera = scenes.current() ? Camera::Main(*scenes.current()) : nullptr;
  renderer.BeginFrame(camera ? camera->backgroundColor : Camera::kDefaultBackground);
  scenes.ForEachScene([&](Scene& s) { DrawWorld(renderer, s); });
  scenes.ForEachScene([&](Scene& s) { DrawUI(renderer, s); });
}

}  // namespace engine
