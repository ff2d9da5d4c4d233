#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"

namespace {

using engine::Rect;
using engine::Vec2;

void ExpectRect(Rect actual, Rect expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
  EXPECT_NEAR(actual.w, expected.w, 1e-3) << "w";
  EXPECT_NEAR(actual.h, expected.h, 1e-3) << "h";
}

// A canvas in a 1280 × 720 view: two thirds of a pixel per reference pixel.
class RectTransformTest : public ::testing::Test {
 protected:
  RectTransformTest() : scene(ctx, "UiLayout", 0) { ctx.screen = {1280, 720}; }
  engine::RectTransform& Child(engine::SceneObject& parent) { return engine::CreateUiObject(parent, "e"); }

  engine::EngineContext ctx;
  engine::Scene scene;
  engine::Canvas& canvas = engine::CreateCanvas(scene, "Canvas");
};

TEST_F(RectTransformTest, CanvasScalesTheReferenceViewUniformly) {
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(engine::Canvas::ScaleFor({1920, 1080}), 1.0f);
  EXPECT_FLOAT_EQ(engine::Canvas::ScaleFor({3840, 2160}), 2.0f);
  ExpectRect(Child(canvas.Object()).SetStretch().ScreenRect(), {0, 0, 1280, 720});
}

TEST_F(RectTransformTest, AnchorsPivotAndOffset) {
  // Centred 300 × 120 box moved 150 right and 60 down (reference pixels).
  ExpectRect(Child(canvas.Object()).SetCentered({300, 120}, {150, -60}).ScreenRect(),
             {(960 - 150 + 150) * 2.0f / 3.0f, (540 - 60 - 60) * 2.0f / 3.0f, 200, 80});
  // Top-right corner box, 20 in from both edges.
  ExpectRect(Child(canvas.Object()).SetAnchored({1, 1}, {200, 80}, {-20, -20}).ScreenRect(),
             {(1920 - 220) * 2.0f / 3.0f, (1080 - 100) * 2.0f / 3.0f, 200 * 2.0f / 3.0f, 80 * 2.0f / 3.0f});
  // Stretched with insets: 30 left, 60 bottom, 90 right, 120 top.
  ExpectRect(Child(canvas.Object()).SetStretch({30, 60}, {90, 120}).ScreenRect(),
             {20, 40, (1920 - 120) * 2.0f / 3.0f, (1080 - 180) * 2.0f / 3.0f});
  // Raw fields: anchors spanning the left half, pivot at the bottom-left.
  auto& rt = Child(canvas.Object());
  rt.anchorMin = {0, 0};
  rt.anchorMax = {0.5f, 1};
  rt.pivot = {0, 0};
  rt.sizeDelta = {-60, -60};
  rt.anchoredPosition = {30, 30};
  ExpectRect(rt.ScreenRect(), {20, 20, (960 - 60) * 2.0f / 3.0f, (1080 - 60) * 2.0f / 3.0f});
}

TEST_F(RectTransformTest, NestedElementsResolveThroughTheirParents) {
  auto& panel = Child(canvas.Object()).SetCentered({900, 600});  // 510..1410 × 240..840
  auto& row = Child(panel.Object()).SetHorizontalStretch(1.0f, 100, -50, 50, 50);
  auto& button = Child(row.Object()).SetAnchored({1, 0.5f}, {160, 80}, {-10, 0});
  const float s = 2.0f / 3.0f;
  ExpectRect(panel.ScreenRect(), {510 * s, 240 * s, 900 * s, 600 * s});
  // Row: across the panel less 50 each side, its top 50 below the panel's top.
  ExpectRect(row.ScreenRect(), {560 * s, (840 - 150) * s, 800 * s, 100 * s});
  ExpectRect(button.ScreenRect(), {(1360 - 170) * s, (740 - 40) * s, 160 * s, 80 * s});

  // A local scale grows the element about its pivot, and its children with it.
  panel.Object().GetTransform().SetLocalScale({2.0f, 2.0f});
  ExpectRect(panel.ScreenRect(), {60 * s, -60 * s, 1800 * s, 1200 * s});
  EXPECT_FLOAT_EQ(button.ScreenFrame().scale.y, 2.0f * s);
  EXPECT_NEAR(button.ScreenRect().w, 320 * s, 1e-3);
}

TEST_F(RectTransformTest, AnObjectWithoutRectTransformPassesItsParentsFrameOn) {
  auto& panel = Child(canvas.Object()).SetCentered({600, 300});
  engine::SceneObject& group = panel.Object().CreateChild("group");
  auto& inner = engine::CreateUiObject(group, "inner").SetStretch({10, 10}, {10, 10});
  const float s = 2.0f / 3.0f;
  ExpectRect(inner.ScreenRect(), {670 * s, 400 * s, 580 * s, 280 * s});
}

}  // namespace
