// Canvas: the root of a UI tree. Its children (objects with RectTransforms
// and widgets) are laid out in reference pixels of a 1920 × 1080 view,
// scaled uniformly to the game's view, and drawn over the world: canvases in
// scene order (then by sortOrder), each one's objects parent before child
// and siblings by drawing layer (RectTransform::layer), then by sibling
// index (SceneObject::SetSiblingIndex).
//
// The canvas also drives the UI's input: during the frame's update phase it
// hands this frame's touches to the scene's UiEventSystem, which presses
// buttons, drags sliders and focuses text inputs (once per frame, however
// many canvases the scene has).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 1920.0f;
  static constexpr float kReferenceHeight = 1080.0f;

  // Canvases with a higher order are drawn later (in front of the others);
  // equal orders keep scene order.
  int sortOrder = 0;

  // Output pixels per reference pixel for a view of `screen` pixels.
  static float ScaleFor(Vec2 screen);
  // The frame of a canvas in a view of `screen` pixels: the whole view.
  static UiFrame RootFrame(Vec2 screen);
  // The scale at the current view size (EngineContext::screen).
  float ScaleFactor() const;

  void Update() override;
};

// Creates a root object carrying a Canvas.
Canvas& CreateCanvas(Scene& scene, std::string name, int sortOrder = 0);
// Creates a child of `parent` with a RectTransform (centred, 100 × 100 until
// laid out).
RectTransform& CreateUiObject(SceneObject& parent, std::string name);

}  // namespace engine
