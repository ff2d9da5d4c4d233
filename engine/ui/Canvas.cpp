/*
 * Fits the reference view into the game's view by the tighter axis, and gives each canvas the
 * whole view as its root frame at that one scale. The canvas update hands control to the scene's
 * UiEventSystem. The two creation helpers build the objects that this frame later lays out.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiEventSystem.h"

namespace engine {

float Canvas::ScaleFor(Vec2 screen) {
  // A 2400 × 1080 view gives min(1.25, 1) = 1; an empty view falls back to 1.
  const float s = std::min(screen.x / kReferenceWidth, screen.y / kReferenceHeight);
  return s > 0.0f ? s : 1.0f;
}

UiFrame Canvas::RootFrame(Vec2 screen) {
  const float s = ScaleFor(screen);
  return {{0.0f, 0.0f, screen.x, screen.y}, {s, s}};
}

float Canvas::ScaleFactor() const {
  const Screen& sc = Engine().screen;
  return ScaleFor({static_cast<float>(sc.width), static_cast<float>(sc.height)});
}

void Canvas::Update() { GetScene().System<UiEventSystem>().ProcessFrame(); }

Canvas& CreateCanvas(Scene& scene, std::string name, int sortOrder) {
  SceneObject& o = scene.CreateObject(std::move(name));
  Canvas& c = o.Add<Canvas>();
  c.sortOrder = sortOrder;
  return c;
}

RectTransform& CreateUiObject(SceneObject& parent, std::string name) {
  return parent.CreateChild(std::move(name)).Add<RectTransform>();
}

}  // namespace engine
