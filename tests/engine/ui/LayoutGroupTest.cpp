// Layout groups place children by order, padding, spacing and alignment;
// drawing layers put panels in front whatever order they were made in.
#include "engine/ui/LayoutGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTraversal.h"

namespace {

using engine::Rect;
using engine::Vec2;

void ExpectRect(Rect actual, Rect expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what << " y";
  EXPECT_NEAR(actual.w, expected.w, 1e-3) << what << " w";
  EXPECT_NEAR(actual.h, expected.h, 1e-3) << what << " h";
}

// A view of the reference size, so screen pixels are reference pixels (y up).
class LayoutGroupTest : public ::testing::Test {
 protected:
  LayoutGroupTest() : scene(ctx, "Layout", 0) { ctx.screen = {1920, 1080}; }

  // A 600 × 400 box centred on the screen: x 660..1260, y 340..740.
  engine::RectTransform& Box() { return engine::CreateUiObject(canvas.Object(), "Box").SetCentered({600, 400}); }
  engine::RectTransform& Child(engine::RectTransform& parent, Vec2 size, const std::string& name = "child") {
    engine::RectTransform& rt = engine::CreateUiObject(parent.Object(), name);
    rt.sizeDelta = size;
    return rt;
  }

  engine::EngineContext ctx;
  engine::Scene scene;
  engine::Canvas& canvas = engine::CreateCanvas(scene, "Canvas");
};

TEST_F(LayoutGroupTest, AVerticalStackPlacesShownChildrenInOrderAndCloseTheGapOfAHiddenOne) {
  engine::RectTransform& box = Box();
  auto& stack = box.Object().Add<engine::VerticalLayoutGroup>();
  stack.padding = {10, 20, 30, 40};
  stack.spacing = 15;
  stack.childAlignment = engine::ChildAlignment::kUpperCenter;
  engine::RectTransform& a = Child(box, {200, 50});
  engine::RectTransform& b = Child(box, {100, 60});
  engine::RectTransform& c = Child(box, {300, 70});
  // A pivot away from the centre changes nothing about where the box goes.
  c.pivot = {0.0f, 1.0f};
  stack.LayoutNow();
  // Content room: x 670..1240 (centre 955), from y 740 - 30 = 710 down.
  ExpectRect(a.ScreenRect(), {855, 660, 200, 50}, "a");
  ExpectRect(b.ScreenRect(), {905, 585, 100, 60}, "b");
  ExpectRect(c.ScreenRect(), {805, 500, 300, 70}, "c");

  b.Object().SetActive(false);
  stack.LayoutNow();
  ExpectRect(c.ScreenRect(), {805, 575, 300, 70}, "c moves up into b's place");
  ExpectRect(b.ScreenRect(), {905, 585, 100, 60}, "a hidden child keeps its place");
}

TEST_F(LayoutGroupTest, AHorizontalRowAlignsStretchesAndSharesSpareRoom) {
  engine::RectTransform& box = Box();
  auto& row = box.Object().Add<engine::HorizontalLayoutGroup>();
  row.padding = engine::Padding::All(20);
  row.spacing = 10;
  row.childAlignment = engine::ChildAlignment::kMiddleRight;
  engine::RectTransform& a = Child(box, {100, 50});
  engine::RectTransform& b = Child(box, {150, 80});
  row.LayoutNow();
  // Right-aligned: the row ends 20 in from x 1260; each child centred on y 540.
  ExpectRect(b.ScreenRect(), {1090, 500, 150, 80}, "b");
  ExpectRect(a.ScreenRect(), {980, 515, 100, 50}, "a");

  row.expandChildrenAcross = true;
  engine::RectTransform& spacer = Child(box, {0, 0}, "spacer");
  spacer.Object().Add<engine::LayoutElement>().flexible = 1.0f;
  spacer.Object().SetSiblingIndex(1);  // a | spacer | b: a pushed left, b right
  row.LayoutNow();
  ExpectRect(a.ScreenRect(), {680, 360, 100, 360}, "a, full height");
  ExpectRect(b.ScreenRect(), {1090, 360, 150, 360}, "b, full height");
  EXPECT_NEAR(spacer.ScreenRect().w, 600 - 40 - 100 - 150 - 20, 1e-3);

  // Sizes the group gave are not taken for the children's own: a new
  // neighbour makes the spacer give up room again, and a size the game sets
  // is kept.
  engine::RectTransform& c = Child(box, {100, 40}, "c");
  a.sizeDelta.x = 120;
  row.LayoutNow();
  EXPECT_NEAR(spacer.ScreenRect().w, 290 - 110 - 20, 1e-3);
  ExpectRect(a.ScreenRect(), {680, 360, 120, 360}, "a, as wide as set");
  ExpectRect(c.ScreenRect(), {1140, 360, 100, 360}, "c at the end");
}

TEST_F(LayoutGroupTest, AGridFillsRowsAndCentresTheBlock) {
  engine::RectTransform& page = engine::CreateUiObject(canvas.Object(), "Page").SetCentered({1140, 720});
  auto& grid = page.Object().Add<engine::GridLayoutGroup>();
  grid.cellSize = {250, 220};
  grid.spacing = {25, 20};
  grid.columns = 4;
  grid.childAlignment = engine::ChildAlignment::kMiddleCenter;
  std::vector<engine::RectTransform*> cells;
  for (int i = 0; i < 11; ++i) cells.push_back(&Child(page, {1, 1}));
  grid.LayoutNow();
  // The block is 1075 × 700, centred on (960, 540); a short last row starts left.
  ExpectRect(cells[0]->ScreenRect(), {422.5f, 670, 250, 220}, "first");
  ExpectRect(cells[3]->ScreenRect(), {1247.5f, 670, 250, 220}, "end of the first row");
  ExpectRect(cells[4]->ScreenRect(), {422.5f, 430, 250, 220}, "second row");
  ExpectRect(cells[10]->ScreenRect(), {972.5f, 190, 250, 220}, "last");

  grid.columns = 0;  // as many as fit 1140: four (4 × 250 + 3 × 25 = 1075)
  grid.padding = {100, 0, 0, 0};  // now three (1040 room)
  grid.childAlignment = engine::ChildAlignment::kUpperLeft;
  grid.LayoutNow();
  ExpectRect(cells[3]->ScreenRect(), {390 + 100, 900 - 220 - 240, 250, 220}, "fourth cell opens the second row");
}

TEST_F(LayoutGroupTest, FittedGroupsSizeToTheirContentInsideOut) {
  engine::RectTransform& card = engine::CreateUiObject(canvas.Object(), "Card").SetAnchored({0.5f, 1.0f}, {800, 10});
  auto& column = card.Object().Add<engine::VerticalLayoutGroup>();
  column.padding = engine::Padding::All(20);
  column.spacing = 10;
  column.fitHeight = true;
  column.expandChildrenAcross = true;
  engine::RectTransform& title = Child(card, {0, 80}, "title");
  engine::RectTransform& buttons = Child(card, {0, 10}, "buttons");
  auto& row = buttons.Object().Add<engine::HorizontalLayoutGroup>();
  row.spacing = 30;
  row.fitHeight = true;
  row.childAlignment = engine::ChildAlignment::kMiddleCenter;
  engine::RectTransform& ok = Child(buttons, {200, 120}, "ok");
  engine::RectTransform& no = Child(buttons, {200, 100}, "no");
  // Pinned to the card's corner, out of the stack.
  engine::RectTransform& close = Child(card, {60, 60}, "close");
  close.SetAnchored({1, 1}, {60, 60}, {-10, -10});
  close.Object().Add<engine::LayoutElement>().ignoreLayout = true;

  column.LayoutNow();
  // 20 + 80 + 10 + 120 + 20: the card hangs 250 down from the top edge.
  ExpectRect(card.ScreenRect(), {560, 830, 800, 250}, "card");
  ExpectRect(title.ScreenRect(), {580, 980, 760, 80}, "title across the card");
  ExpectRect(buttons.ScreenRect(), {580, 850, 760, 120}, "row fitted to its tallest button");
  ExpectRect(ok.ScreenRect(), {745, 850, 200, 120}, "ok");
  ExpectRect(no.ScreenRect(), {975, 860, 200, 100}, "no");
  ExpectRect(close.ScreenRect(), {1290, 1010, 60, 60}, "close stays in its corner");

  // The layout follows what is shown without a call, each frame before drawing.
  no.Object().SetActive(false);
  ok.sizeDelta.y = 60;
  scene.RunAnimate(0.0f);
  ExpectRect(card.ScreenRect(), {560, 890, 800, 190}, "card after the row shrank");
  ExpectRect(ok.ScreenRect(), {860, 910, 200, 60}, "ok alone, centred");
}

TEST_F(LayoutGroupTest, AHigherLayerIsDrawnAndHitInFrontWhateverItsSiblingOrder) {
  auto panel = [this](const char* name, int layer) -> engine::SceneObject& {
    engine::RectTransform& rt = engine::CreateUiObject(canvas.Object(), name).SetCentered({400, 400});
    rt.layer = layer;
    rt.Object().Add<engine::Image>();
    return rt.Object();
  };
  engine::SceneObject& window = panel("Window", 2);  // made first, belongs in front
  engine::SceneObject& menu = panel("Menu", 1);
  engine::SceneObject& hint = panel("Hint", 1);  // same layer as the menu: later sibling in front
  std::vector<std::string> order;
  engine::ForEachUiObject(scene, {1920, 1080}, [&](engine::SceneObject& o, const engine::UiFrame&) {
    order.push_back(o.name());
  });
  EXPECT_EQ(order, (std::vector<std::string>{"Canvas", "Menu", "Hint", "Window"}));
  EXPECT_EQ(engine::UiHitTest(scene, {960, 540}), &window);

  window.SetActive(false);
  EXPECT_EQ(engine::UiHitTest(scene, {960, 540}), &hint);
  hint.SetAsFirstSibling();
  EXPECT_EQ(engine::UiHitTest(scene, {960, 540}), &menu);
}

}  // namespace
