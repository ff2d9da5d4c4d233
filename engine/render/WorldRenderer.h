// Draws a scene's sprite renderers through its camera into the renderer's
// letterboxed viewport: lower sortingOrder first, equal orders in scene order
// (depth first, siblings in order), with rotation, flips, tint and alpha at
// sub-pixel positions. A scene without a camera (the objects kept across
// loads) uses the current scene's; with none at all the default view (8 units
// tall, centred on the origin) is used. Call once per frame, after
// Renderer::BeginFrame.
#pragma once

namespace engine {
class Renderer;
class Scene;
void DrawWorld(Renderer& renderer, Scene& scene);
}  // namespace engine
