/*
 * Lays out children in two passes: Measure runs from the innermost groups outwards and fits sizes,
 * then PlaceAll runs from the outer group inwards and positions children. Both gather the children
 * through Items, which also updates the record of sizes that Place later writes to. The stack and
 * grid classes supply only the content's extent and the arrangement. LayoutSystem starts the
 * passes each frame at groups not driven by a parent group.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <limits>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Looks at direct children only. A group beneath a plain object is not reached from here and is
// laid out on its own by LayoutSystem.
template <class Fn>
void ForEachChildGroup(const SceneObject& o, Fn&& fn) {
  for (const auto& child : o.Children()) {
    if (!child->activeSelf()) continue;
    if (LayoutGroup* g = child->Get<LayoutGroup>(); g && g->enabled()) fn(*g);
  }
}

}  // namespace

void LayoutGroup::Awake() {
  GetScene().System<LayoutSystem>().Add(*this);
  LayoutNow();
}

bool LayoutGroup::DrivenByParent() const {
  const SceneObject* parent = Object().Parent();
  if (!parent) return false;
  const LayoutGroup* g = parent->Get<LayoutGroup>();
  return g && g->enabled();
}

void LayoutSystem::Animate(float /*dt*/) {
  // Drops destroyed groups first, so the loop below can use each reference without a null check.
  std::erase_if(groups_, [](const Ref<LayoutGroup>& g) { return !g; });
  for (const Ref<LayoutGroup>& ref : groups_) {
    LayoutGroup* g = ref.get();
    if (g->IsActiveAndEnabled() && !g->DrivenByParent()) g->LayoutNow();
  }
}

void LayoutGroup::LayoutNow() {
  Measure();
  PlaceAll();
}

// Collects the children to place and rebuilds sized_ as it goes, which also forgets children that
// were hidden, removed or are being destroyed.
std::vector<LayoutGroup::Item> LayoutGroup::Items() {
  std::vector<Item> items;
  std::vector<Sized> sized;
  for (const auto& child : Object().Children()) {
    if (!child->activeSelf() || child->destroyPending()) continue;
    RectTransform* rt = child->Get<RectTransform>();
    if (!rt) continue;
    // Per axis: what the group gave last stands for the child's own size
    // from before; anything else is new.
    Sized record{rt, rt->sizeDelta, rt->sizeDelta};
    for (const Sized& s : sized_) {
      if (s.rt != rt) continue;
      // If a child 100 wide was stretched to 300, finding 300 here keeps 100 as its own width. If
      // the game has since set 150, the values differ and 150 becomes its own width.
      if (s.given.x == rt->sizeDelta.x) record.own.x = s.own.x;
      if (s.given.y == rt->sizeDelta.y) record.own.y = s.own.y;
      record.given = s.given;
    }
    // Recorded before the ignoreLayout check, so an ignored child keeps its history and its own
    // size is still known when it rejoins the layout.
    sized.push_back(record);
    Item item{rt, record.own, 0.0f};
    if (const LayoutElement* e = child->Get<LayoutElement>()) {
      if (e->ignoreLayout) continue;
      if (e->preferredSize.x >= 0.0f) item.size.x = e->preferredSize.x;
      if (e->preferredSize.y >= 0.0f) item.size.y = e->preferredSize.y;
      item.flexible = std::max(e->flexible, 0.0f);
    }
    items.push_back(item);
  }
  sized_ = std::move(sized);
  return items;
}

void LayoutGroup::Measure() {
  // Child groups go first because a fitted one writes its sizeDelta here, and Items below reads it
  // as the child's size.
  ForEachChildGroup(Object(), [](LayoutGroup& g) { g.Measure(); });
  if (!fitWidth && !fitHeight) return;
  RectTransform* rt = Get<RectTransform>();
  if (!rt) return;
  const Vec2 content = ContentSize(Items());
  if (fitWidth) rt->sizeDelta.x = content.x + padding.left + padding.right;
  if (fitHeight) rt->sizeDelta.y = content.y + padding.top + padding.bottom;
}

void LayoutGroup::PlaceAll() {
  // The items are gathered afresh, since Measure may have changed sizes. Children are arranged
  // before their own groups run, so those see their final size.
  Arrange(Items());
  ForEachChildGroup(Object(), [](LayoutGroup& g) { g.PlaceAll(); });
}

Vec2 LayoutGroup::OwnSize() const {
  // Resolved in a view of the reference size, where the canvas scale is 1:
  // the frame's scale is then what the group's parents and the group itself
  // are scaled by, and dividing by it gives the group's own units.
  const UiFrame f = ResolveUiFrame(Object(), {Canvas::kReferenceWidth, Canvas::kReferenceHeight});
  return {f.scale.x != 0.0f ? f.rect.w / f.scale.x : 0.0f, f.scale.y != 0.0f ? f.rect.h / f.scale.y : 0.0f};
}

void LayoutGroup::Place(RectTransform& child, Vec2 topLeft, Vec2 size) {
  child.anchorMin = child.anchorMax = {0.0f, 1.0f};
  child.sizeDelta = size;
  // Remembers the size just written so the next Items call can tell it from one set elsewhere. The
  // child needs an entry in sized_ already, which Items makes.
  for (Sized& s : sized_) {
    if (s.rt == &child) s.given = size;
  }
  // Converts a top-left corner with y down to a pivot position with y up. For corner (10, 20),
  // size 100 × 40 and a centred pivot, the result is (60, -40).
  child.anchoredPosition = {topLeft.x + child.pivot.x * size.x, -(topLeft.y + (1.0f - child.pivot.y) * size.y)};
}

Vec2 LayoutGroup::AlignFractions() const {
  // Relies on the enum's order, three columns by three rows. kMiddleRight is 5, so 5 % 3 = 2 gives
  // 1 and 5 / 3 = 1 gives 0.5.
  const int i = static_cast<int>(childAlignment);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

// ---- Stacks ---------------------------------------------------------------------

Vec2 StackLayoutGroup::ContentSize(const std::vector<Item>& items) const {
  float along = 0.0f;
  float across = 0.0f;
  for (const Item& it : items) {
    along += vertical_ ? it.size.y : it.size.x;
    across = std::max(across, vertical_ ? it.size.x : it.size.y);
  }
  if (items.size() > 1) along += spacing * static_cast<float>(items.size() - 1);
  return vertical_ ? Vec2{across, along} : Vec2{along, across};
}

void StackLayoutGroup::Arrange(const std::vector<Item>& items) {
  // "Along" runs with the stack, "across" at right angles to it.
  auto along = [this](Vec2 v) { return vertical_ ? v.y : v.x; };
  auto across = [this](Vec2 v) { return vertical_ ? v.x : v.y; };
  auto make = [this](float a, float c) { return vertical_ ? Vec2{c, a} : Vec2{a, c}; };

  const Vec2 size = OwnSize();
  const Vec2 padMin{padding.left, padding.top};
  const Vec2 room = size - Vec2{padding.left + padding.right, padding.top + padding.bottom};
  const Vec2 f = AlignFractions();
  const float total = along(ContentSize(items));
  float flexible = 0.0f;
  for (const Item& it : items) flexible += it.flexible;

  // Spare room goes to the flexible children; without any, the alignment
  // moves the whole stack.
  const float spare = std::max(along(room) - total, 0.0f);
  // Content longer than the room gives a negative offset when centred: 140 in 100 starts at -20
  // and overhangs both ends equally.
  float cursor = along(padMin) + (flexible > 0.0f ? 0.0f : Align(along(room), total, along(f)));
  for (const Item& it : items) {
    // With 100 spare and shares of 1 and 3, the children grow by 25 and 75. Shares are relative,
    // so even a lone child with 0.1 takes all the spare room.
    const float a = along(it.size) + (flexible > 0.0f ? spare * it.flexible / flexible : 0.0f);
    const float c = expandChildrenAcross ? across(room) : across(it.size);
    Place(*it.rt, make(cursor, across(padMin) + Align(across(room), c, across(f))), make(a, c));
    cursor += a + spacing;
  }
}

// ---- Grid -----------------------------------------------------------------------

int GridLayoutGroup::Columns(int count) const {
  int cols = columns;
  if (cols <= 0) {
    // As many as fit; a fitted width is limited by the count alone.
    const float room =
        fitWidth ? std::numeric_limits<float>::infinity() : OwnSize().x - padding.left - padding.right;
    cols = 1;
    // Tests whether one more column fits, with its gaps. For cells of 100, spacing 10 and room
    // 320, three take exactly 320 and a fourth would need 430.
    while (cols < count && static_cast<float>(cols + 1) * cellSize.x + static_cast<float>(cols) * spacing.x <= room) {
      ++cols;
    }
  }
  // Never more columns than children, so the block is aligned by the cells in use: 5 columns with
  // 3 children become 3.
  return std::clamp(cols, 1, std::max(count, 1));
}

Vec2 GridLayoutGroup::ContentSize(const std::vector<Item>& items) const {
  const int n = static_cast<int>(items.size());
  if (n == 0) return {};
  const int cols = Columns(n);
  // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
  const int rows = (n + cols - 1) / cols;
  return {static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x,
          static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y};
}

void GridLayoutGroup::Arrange(const std::vector<Item>& items) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return;
  const int cols = Columns(n);
  const Vec2 block = ContentSize(items);
  const Vec2 size = OwnSize();
  const Vec2 f = AlignFractions();
  const Vec2 origin{padding.left + Align(size.x - padding.left - padding.right, block.x, f.x),
                    padding.top + Align(size.y - padding.top - padding.bottom, block.y, f.y)};
  for (int i = 0; i < n; ++i) {
    const Vec2 cell{static_cast<float>(i % cols) * (cellSize.x + spacing.x),
                    static_cast<float>(i / cols) * (cellSize.y + spacing.y)};
    Place(*items[static_cast<std::size_t>(i)].rt, origin + cell, cellSize);
  }
}

}  // namespace engine
