/*
 * Finds the front-most touch-blocking element by walking the scene's UI in drawing order and
 * keeping the last match. The pointer test repeats this for each scene the manager offers and
 * stops testing after the first hit.
 */
#include "engine/ui/HitTest.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiTraversal.h"

namespace engine {
namespace {

// Disabled components are skipped, so an object blocks only through an enabled one. A button that
// is enabled but not interactable still blocks.
bool BlocksTouches(const SceneObject& o) {
  for (const auto& c : o.Components()) {
    if (!c->enabled()) continue;
    const Component* p = c.get();
    if (dynamic_cast<const Button*>(p) || dynamic_cast<const Slider*>(p) || dynamic_cast<const TextInput*>(p)) {
      return true;
    }
    if (const auto* image = dynamic_cast<const Image*>(p); image && image->raycastTarget) return true;
  }
  return false;
}

}  // namespace

SceneObject* UiHitTest(Scene& scene, Vec2 screenPos) {
  const Screen& s = scene.engine().screen;
  SceneObject* hit = nullptr;
  // Drawing order runs back to front, so the last hit is the front-most.
  ForEachUiObject(scene, {static_cast<float>(s.width), static_cast<float>(s.height)},
                  [&](SceneObject& o, const UiFrame& frame) {
                    // The cheap rectangle test runs first, sparing the component casts for objects
                    // away from the point.
                    if (frame.rect.Contains(screenPos) && BlocksTouches(o)) hit = &o;
                  });
  return hit;
}

bool IsPointerOverUI(SceneManager& scenes, Vec2 screenPos) {
  bool hit = false;
  scenes.ForEachScene([&](Scene& s) { hit = hit || UiHitTest(s, screenPos) != nullptr; });
  return hit;
}

}  // namespace engine
