/*
 * Clears the frame, then draws the scenes' worlds before their UI, so no world covers another
 * scene's UI; presenting is the caller's.
 */
#include "engine/render/SceneRenderer.h"

#include "engine/core/SceneManager.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/UiRenderer.h"

namespace engine {

void DrawScenes(Renderer& renderer, SceneManager& scenes) {
  renderer.BeginFrame(Color::Hex(0xBFE3F2));
  scenes.ForEachScene([&](Scene& s) { DrawWorld(renderer, s); });
  scenes.ForEachScene([&](Scene& s) { DrawUI(renderer, s); });
}

}  // namespace engine
