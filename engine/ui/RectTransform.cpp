/*
 * Turns anchors, pivot and sizes into pixel rectangles. The Set helpers only fill in the fields;
 * Resolve does the arithmetic for one element inside its parent's frame. ResolveUiFrame climbs the
 * parents to the outermost canvas, or the view, then applies Resolve on the way back down. Nothing
 * is cached, so each ScreenFrame or ScreenRect call walks the whole chain again.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

RectTransform& RectTransform::SetStretch(Vec2 insetMin, Vec2 insetMax) {
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  pivot = {0.5f, 0.5f};
  // In a parent 100 wide, insets of 10 left and 30 right give a width of 100 - 40 = 60 and a
  // centre moved by -10 to 40, so the element spans 10 to 70.
  sizeDelta = {-(insetMin.x + insetMax.x), -(insetMin.y + insetMax.y)};
  anchoredPosition = {(insetMin.x - insetMax.x) * 0.5f, (insetMin.y - insetMax.y) * 0.5f};
  return *this;
}

RectTransform& RectTransform::SetCentered(Vec2 size, Vec2 offset) {
  return SetAnchored({0.5f, 0.5f}, size, offset);
}

RectTransform& RectTransform::SetAnchored(Vec2 anchor, Vec2 size, Vec2 offset) {
  anchorMin = anchorMax = anchor;
  pivot = anchor;
  sizeDelta = size;
  anchoredPosition = offset;
  return *this;
}

RectTransform& RectTransform::SetHorizontalStretch(float anchorY, float height, float offsetY, float insetLeft,
                                                   float insetRight) {
  anchorMin = {0.0f, anchorY};
  anchorMax = {1.0f, anchorY};
  pivot = {0.5f, anchorY};
  sizeDelta = {-(insetLeft + insetRight), height};
  anchoredPosition = {(insetLeft - insetRight) * 0.5f, offsetY};
  return *this;
}

UiFrame RectTransform::Resolve(const UiFrame& parent) const {
  const Rect& p = parent.rect;
  const Vec2 s = parent.scale;
  const Vec2 aMin{p.x + anchorMin.x * p.w, p.y + anchorMin.y * p.h};
  const Vec2 aMax{p.x + anchorMax.x * p.w, p.y + anchorMax.y * p.h};
  Vec2 size{aMax.x - aMin.x + sizeDelta.x * s.x, aMax.y - aMin.y + sizeDelta.y * s.y};
  const Vec2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x * s.x,
                      aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y * s.y};
  // Local scale is applied after the pivot point is fixed, so the element grows about its pivot.
  // It also goes into the returned scale, which passes it on to the children.
  const Vec2 local = Object().GetTransform().localScale();
  size = {size.x * local.x, size.y * local.y};
  UiFrame f;
  f.rect = {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
  f.scale = {s.x * local.x, s.y * local.y};
  return f;
}

namespace {
bool HasCanvasAbove(const SceneObject& object) {
  // Starts at the parent, so the object's own canvas does not count.
  for (const SceneObject* p = object.Parent(); p; p = p->Parent()) {
    if (p->Get<Canvas>()) return true;
  }
  return false;
}
}  // namespace

UiFrame ResolveUiFrame(const SceneObject& object, Vec2 screen) {
  // A canvas fills the view; one nested under another canvas is laid out as
  // a plain element of the outer one.
  if (object.Get<Canvas>() && !HasCanvasAbove(object)) return Canvas::RootFrame(screen);
  const SceneObject* parent = object.Parent();
  const UiFrame parentFrame = parent ? ResolveUiFrame(*parent, screen) : Canvas::RootFrame(screen);
  const RectTransform* rt = object.Get<RectTransform>();
  return rt ? rt->Resolve(parentFrame) : parentFrame;
}

UiFrame RectTransform::ScreenFrame() const {
  const Screen& sc = Engine().screen;
  return ResolveUiFrame(Object(), {static_cast<float>(sc.width), static_cast<float>(sc.height)});
}

Rect RectTransform::ScreenRect() const { return ScreenFrame().rect; }

}  // namespace engine
