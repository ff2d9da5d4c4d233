#include "engine/render/SceneRenderer.h"

#include "engine/core/SceneManager.h"
#include "engine/render/Renderer.h"

namespace engine {

void DrawScenes(Renderer& renderer, SceneManager& /*scenes*/) {
  renderer.BeginFrame(Color::Hex(0xBFE3F2));
}

}  // namespace engine
