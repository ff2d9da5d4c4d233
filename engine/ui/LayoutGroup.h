// Layout groups: a UI element that places its children in a vertical or
// horizontal stack or in a grid, so a panel states the order, padding and
// spacing of its widgets instead of a coordinate for each one. Sizes and
// distances are in the group's own units (reference pixels unless a parent
// is scaled).
//
// What a group moves: its shown children in child order. Hidden children,
// and children whose LayoutElement says ignoreLayout, keep their own
// RectTransform (a close button pinned to a box's corner, a badge). A laid-out
// child is anchored at the group's top-left corner and gets its
// anchoredPosition and sizeDelta from the group; its pivot and scale stay
// as they are (the scale is not counted, as in other engines' layouts).
//
// A child's size is its LayoutElement's preferredSize on the axes that give
// one, else its own size: its sizeDelta as the builder or the game last set
// it (what the group itself wrote there, stretching or sharing out room,
// does not count). A group may stretch children
// across its cross axis (expandChildren…), give them a share of the spare
// space along its main axis (LayoutElement::flexible), and fit its own size
// to its content (fitWidth / fitHeight: the group's anchors on that axis
// must be one point, so its sizeDelta is its size).
//
// When: at Awake, at every OnEnable, on LayoutNow, and every frame while
// shown, after the updates and the tasks (the animators' phase, before
// LateUpdate and drawing), so a child shown, hidden or resized by a button
// or a task moves its neighbours before the frame is drawn or hit. (A change
// made in LateUpdate shows a frame later.) The frame pass runs from the
// scene's LayoutSystem and does not wait for the group's Start. Nested
// groups take two passes: sizes inside out (a fitted child group is measured
// at its fitted size), then places outside in (a child group stretched by
// its parent lays out its own children in that size); a group whose parent
// is a group is laid out by that parent.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class RectTransform;

// Space between a group's edges and its content.
struct Padding {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;

  static constexpr Padding All(float p) { return {p, p, p, p}; }
  static constexpr Padding Symmetric(float horizontal, float vertical) {
    return {horizontal, horizontal, vertical, vertical};
  }
};

// Where content smaller than the group sits in it.
enum class ChildAlignment {
  kUpperLeft,
  kUpperCenter,
  kUpperRight,
  kMiddleLeft,
  kMiddleCenter,
  kMiddleRight,
  kLowerLeft,
  kLowerCenter,
  kLowerRight,
};

// Optional, on a child of a group: how the group treats it.
class LayoutElement : public Component {
 public:
  // The group leaves this child where its RectTransform puts it.
  bool ignoreLayout = false;
  // The size the group gives the child; a negative component keeps the
  // child's current size on that axis.
  Vec2 preferredSize{-1.0f, -1.0f};
  // Share of the spare space along a stack's axis (0: none). A spacer is an
  // empty child with a size of 0 and a flexible share.
  float flexible = 0.0f;
};

class LayoutGroup : public Component {
 public:
  Padding padding;
  ChildAlignment childAlignment = ChildAlignment::kUpperLeft;
  // The group's size follows its content plus padding on these axes.
  bool fitWidth = false;
  bool fitHeight = false;

  void Awake() override;
  void OnEnable() override { LayoutNow(); }

  // Places the children now (nested groups first). Any time on the main
  // thread; a hidden group can be laid out too.
  void LayoutNow();

 protected:
  // A child the group places, with the size it takes.
  struct Item {
    RectTransform* rt = nullptr;
    Vec2 size;
    float flexible = 0.0f;
  };

  // The size of the group's own rectangle, in its units.
  Vec2 OwnSize() const;
  // Places a laid-out child with its top-left corner at `topLeft` (group
  // units, from the group's top-left, y growing downwards).
  void Place(RectTransform& child, Vec2 topLeft, Vec2 size);
  // Offset of content of `extent` inside `room` along an axis for alignment
  // fraction `f` (0 start, 0.5 centre, 1 end).
  static float Align(float room, float extent, float f) { return (room - extent) * f; }
  // 0, 0.5 or 1 for the alignment's horizontal and vertical part (vertical
  // counted from the top).
  Vec2 AlignFractions() const;

 private:
  // The children's extent, without padding.
  virtual Vec2 ContentSize(const std::vector<Item>& items) const = 0;
  // Places the children inside the group's current size.
  virtual void Arrange(const std::vector<Item>& items) = 0;

  friend class LayoutSystem;
  // A child's own size and the size the group last gave it: on an axis
  // where its sizeDelta differs from the latter, someone else set it, and
  // that is the child's own size from then on.
  struct Sized {
    const RectTransform* rt = nullptr;
    Vec2 own;
    Vec2 given;
  };
  std::vector<Item> Items();
  void Measure();
  void PlaceAll();
  // Laid out by the parent's group rather than on its own.
  bool DrivenByParent() const;

  std::vector<Sized> sized_;
};

// The frame pass over a scene's groups (see above).
class LayoutSystem final : public SceneSystem {
 public:
  explicit LayoutSystem(Scene& scene) : SceneSystem(scene) {}
  void Add(LayoutGroup& group) { groups_.emplace_back(&group); }
  void Animate(float dt) override;

 private:
  std::vector<Ref<LayoutGroup>> groups_;
};

// A stack along one axis; children keep their order (first on top or left).
class StackLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0.0f;
  // Stretches every child across the group's width (vertical stack) or
  // height (horizontal stack), inside the padding.
  bool expandChildrenAcross = false;

 protected:
  explicit StackLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  Vec2 ContentSize(const std::vector<Item>& items) const override;
  void Arrange(const std::vector<Item>& items) override;
  bool vertical_;
};

class VerticalLayoutGroup final : public StackLayoutGroup {
 public:
  VerticalLayoutGroup() : StackLayoutGroup(true) {}
};

class HorizontalLayoutGroup final : public StackLayoutGroup {
 public:
  HorizontalLayoutGroup() : StackLayoutGroup(false) {}
};

// Cells of one size in rows, left to right and top to bottom. The block of
// cells is aligned inside the group as a whole; a short last row starts at
// the block's left edge.
class GridLayoutGroup final : public LayoutGroup {
 public:
  Vec2 cellSize{100.0f, 100.0f};
  Vec2 spacing;
  // Cells a row; 0: as many as fit the width inside the padding (at least one).
  int columns = 0;

 private:
  int Columns(int count) const;
  Vec2 ContentSize(const std::vector<Item>& items) const override;
  void Arrange(const std::vector<Item>& items) override;
};

}  // namespace engine
