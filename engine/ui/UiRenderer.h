// Draws a scene's canvases over the world, in sibling order.
#pragma once

#include "engine/ui/UiDraw.h"

namespace engine {
class EngineContext;
class Renderer;
class Scene;
void DrawUI(Renderer& renderer, Scene& scene);
// What UI drawing on `renderer` uses from the engine: the renderer's resized
// sprite copies and offscreen target, and the context's text pool, fonts and
// inline sprite table.
UiDrawServices UiServicesOf(Renderer& renderer, EngineContext& engine);
}  // namespace engine
