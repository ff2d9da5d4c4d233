#include "engine/ui/HitTest.h"

#include "engine/core/SceneManager.h"

namespace engine {
SceneObject* UiHitTest(Scene& /*scene*/, Vec2 /*screenPos*/) { return nullptr; }
bool IsPointerOverUI(SceneManager& scenes, Vec2 screenPos) {
  bool hit = false;
  scenes.ForEachScene([&](Scene& s) { hit = hit || UiHitTest(s, screenPos) != nullptr; });
  return hit;
}
}  // namespace engine
