#include "engine/ui/UiTraversal.h"

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

void FindCanvases(SceneObject& o, std::vector<Canvas*>& out) {
  if (!o.activeInHierarchy() || o.destroyPending()) return;
  if (Canvas* c = o.Get<Canvas>()) {
    // A disabled canvas hides its tree, nested canvases included.
    if (c->enabled()) out.push_back(c);
    return;
  }
  for (const auto& child : o.Children()) FindCanvases(*child, out);
}

void Visit(SceneObject& o, const UiFrame& parent, bool isRoot,
           const std::function<void(SceneObject&, const UiFrame&)>& fn) {
  if (!o.activeInHierarchy() || o.destroyPending()) return;
  UiFrame frame = parent;
  if (!isRoot) {
    if (const RectTransform* rt = o.Get<RectTransform>()) frame = rt->Resolve(parent);
  }
  fn(o, frame);
  for (const auto& child : o.Children()) Visit(*child, frame, false, fn);
}

}  // namespace

void ForEachUiObject(Scene& scene, Vec2 screen, const std::function<void(SceneObject&, const UiFrame&)>& fn) {
  std::vector<Canvas*> canvases;
  for (const auto& root : scene.Roots()) FindCanvases(*root, canvases);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  const UiFrame rootFrame = Canvas::RootFrame(screen);
  for (Canvas* c : canvases) Visit(c->Object(), rootFrame, true, fn);
}

}  // namespace engine
