// Draws a scene's canvases over the world, in sibling order.
#pragma once

namespace engine {
class Renderer;
class Scene;
void DrawUI(Renderer& renderer, Scene& scene);
}  // namespace engine
