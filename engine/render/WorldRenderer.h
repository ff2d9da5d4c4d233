// Draws a scene's sprite renderers through the main camera, in sorting order.
#pragma once

namespace engine {
class Renderer;
class Scene;
void DrawWorld(Renderer& renderer, Scene& scene);
}  // namespace engine
