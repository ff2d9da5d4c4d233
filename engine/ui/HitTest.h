// The user-interface hit test: is there an interface element that blocks
// touches at a point? Buttons, sliders, text inputs and panels with a
// background block touches; plain labels do not.
#pragma once

#include "engine/core/Math.h"

namespace engine {
class Scene;
class SceneManager;
class SceneObject;

// `screenPos` in screen pixels of the game's view, origin bottom-left, y up.
// Looks at every active canvas of the scene; returns the front-most blocking
// element or nullptr.
SceneObject* UiHitTest(Scene& scene, Vec2 screenPos);
// The same over the current scene and the objects kept across loads.
bool IsPointerOverUI(SceneManager& scenes, Vec2 screenPos);
}  // namespace engine
