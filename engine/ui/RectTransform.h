// RectTransform: where a UI element sits, Unity-style, in reference pixels of
// its canvas (1920 × 1080, y up).
//
// The anchors are fractions of the parent's rectangle (0,0 bottom-left, 1,1
// top-right). Between them spans the anchor box; `sizeDelta` is how much
// larger than the anchor box the element is (with both anchors at one point
// it is simply the size). `pivot` is a fraction of the element's own
// rectangle, and `anchoredPosition` places that pivot relative to the point
// of the anchor box given by the pivot. The object's local scale scales the
// element (and everything below it) about its pivot.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A resolved element: its rectangle in screen pixels of the game's view
// (origin bottom-left, y up) and the output pixels per reference pixel.
struct UiFrame {
  Rect rect;
  Vec2 scale{1.0f, 1.0f};
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};
  // Drawing layer among its siblings: a higher layer is drawn in front and
  // takes touches first, whatever the sibling order; siblings of one layer
  // keep their sibling order. Panels that must stay in front of others (a
  // window over the menu) say so here, once, where they are built.
  int layer = 0;

  // Layout helpers; each returns *this so calls can be chained.
  // Fills the parent, inset by `insetMin` from its bottom-left and by
  // `insetMax` from its top-right (reference pixels).
  RectTransform& SetStretch(Vec2 insetMin = {}, Vec2 insetMax = {});
  // A box of `size` centred in the parent, moved by `offset`.
  RectTransform& SetCentered(Vec2 size, Vec2 offset = {});
  // A box of `size` whose pivot sits at `anchor` of the parent (both as
  // fractions), moved by `offset`: SetAnchored({1, 1}, {200, 80}, {-20, -20})
  // is a box in the top-right corner, 20 pixels in from both edges.
  RectTransform& SetAnchored(Vec2 anchor, Vec2 size, Vec2 offset = {});
  // Stretches across the parent horizontally, `height` tall, its pivot at
  // height fraction `anchorY` of the parent, moved up by `offsetY`.
  RectTransform& SetHorizontalStretch(float anchorY, float height, float offsetY = 0.0f, float insetLeft = 0.0f,
                                      float insetRight = 0.0f);

  // The element's frame inside a parent frame (pure).
  UiFrame Resolve(const UiFrame& parent) const;
  // The element's rectangle in screen pixels, resolved through the parent
  // RectTransforms up to its canvas at the current view size
  // (EngineContext::screen). Outside a canvas it resolves against the view.
  Rect ScreenRect() const;
  UiFrame ScreenFrame() const;
};

// The frame of an object under a canvas (objects without a RectTransform
// pass their parent's frame through), for a view of `screen` pixels.
UiFrame ResolveUiFrame(const SceneObject& object, Vec2 screen);

}  // namespace engine
