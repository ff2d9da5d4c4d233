#include "engine/ui/UiTraversal.h"

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

void VisitChildren(SceneObject& o, const UiFrame& frame,
                   const std::function<void(SceneObject&, const UiFrame&)>& fn);

void FindCanvases(SceneObject& o, std::vector<Canvas*>& out) {
  if (!o.activeInHierarchy() || o.destroyPending()) return;
  if (Canvas* c = o.Get<Canvas>()) {
    // A disabled canvas hides its tree, nested canvases included.
    if (c->enabled()) out.push_back(c);
    return;
  }
  for (const auto& child : o.Children()) FindCanvases(*child, out);
}

void Visit(SceneObject& o, const RectTransform* rt, const UiFrame& parent,
           const std::function<void(SceneObject&, const UiFrame&)>& fn) {
  if (!o.activeInHierarchy() || o.destroyPending()) return;
  const UiFrame frame = rt ? rt->Resolve(parent) : parent;
  fn(o, frame);
  VisitChildren(o, frame, fn);
}

// Children by layer, then by sibling index. Each child's RectTransform is
// looked up once, into a scratch stack that every level of the walk shares
// (a level uses the entries above where it started and drops them on
// return), so a walk allocates nothing once the stack has grown; the sort
// happens only where siblings differ in layer.
struct Entry {
  SceneObject* object;
  const RectTransform* rt;
};
thread_local std::vector<Entry> scratch;

void VisitChildren(SceneObject& o, const UiFrame& frame,
                   const std::function<void(SceneObject&, const UiFrame&)>& fn) {
  const auto& children = o.Children();
  if (children.empty()) return;
  const std::size_t base = scratch.size();
  bool layered = false;
  for (const auto& child : children) {
    const RectTransform* rt = child->Get<RectTransform>();
    layered = layered || (rt && rt->layer != 0);
    scratch.push_back({child.get(), rt});
  }
  const auto first = scratch.begin() + static_cast<std::ptrdiff_t>(base);
  if (layered) {
    std::stable_sort(first, scratch.end(), [](const Entry& a, const Entry& b) {
      return (a.rt ? a.rt->layer : 0) < (b.rt ? b.rt->layer : 0);
    });
  }
  // By index: deeper levels push onto the same stack and may move it.
  for (std::size_t i = base; i < base + children.size(); ++i) {
    const Entry e = scratch[i];
    Visit(*e.object, e.rt, frame, fn);
  }
  scratch.resize(base);
}

}  // namespace

void ForEachUiObject(Scene& scene, Vec2 screen, const std::function<void(SceneObject&, const UiFrame&)>& fn) {
  std::vector<Canvas*> canvases;
  for (const auto& root : scene.Roots()) FindCanvases(*root, canvases);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  const UiFrame rootFrame = Canvas::RootFrame(screen);
  for (Canvas* c : canvases) {
    SceneObject& root = c->Object();
    fn(root, rootFrame);
    VisitChildren(root, rootFrame, fn);
  }
}

}  // namespace engine
