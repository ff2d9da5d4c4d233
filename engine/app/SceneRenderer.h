// Draws the current scene and the objects kept across loads: sprites through
// the camera, then the UI canvases.
#pragma once

namespace engine {

class Renderer;
class SceneManager;

void DrawScenes(Renderer& renderer, SceneManager& scenes);

}  // namespace engine
