// Walks a scene's UI in drawing order (back to front): every active, enabled
// root canvas in scene order (stable by sortOrder), then each one's active
// objects, parent before children, siblings by layer (RectTransform::layer)
// and then by sibling index. Hidden objects and everything below them are
// skipped.
#pragma once

#include <functional>

#include "engine/ui/RectTransform.h"

namespace engine {

class Scene;
class SceneObject;

void ForEachUiObject(Scene& scene, Vec2 screen, const std::function<void(SceneObject&, const UiFrame&)>& fn);

}  // namespace engine
