/*
 * Checks which object UiHitTest reports for a screen point when boxes overlap, are hidden or lie
 * on different canvases. The tests build boxes under the fixture's canvas, probe a point and
 * compare the address that comes back, with nullptr meaning that nothing blocks there. Later steps
 * in a test start from the state the earlier ones left, so their order matters.
 */
#include "engine/ui/HitTest.h"

#include <gtest/gtest.h>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"

namespace {

// A 1920 × 1080 view so reference and screen pixels agree.
class HitTestTest : public ::testing::Test {
 protected:
  HitTestTest() : scene(ctx, "UiHit", 0) { ctx.screen = {1920, 1080}; }

  // The offset runs from the parent's centre with y up, so {-500, 0} on the canvas puts the box's
  // centre at screen point (960 - 500, 540) = (460, 540).
  engine::SceneObject& Box(engine::SceneObject& parent, const char* name, engine::Vec2 size, engine::Vec2 at = {}) {
    return engine::CreateUiObject(parent, name).SetCentered(size, at).Object();
  }
  engine::SceneObject* Hit(float x, float y) { return engine::UiHitTest(scene, {x, y}); }

  // Members are built in this order: the scene takes the context and the canvas is created in the
  // scene, so each must follow the one it uses.
  engine::EngineContext ctx;
  engine::Scene scene;
  engine::SceneObject& canvas = engine::CreateCanvas(scene, "Canvas").Object();
};

TEST_F(HitTestTest, BlockingWidgetsAndPanelsButNotLabels) {
  engine::SceneObject& label = Box(canvas, "label", {400, 100}, {0, 300});
  label.Add<engine::Label>().text = "Tap to start";
  engine::SceneObject& button = Box(canvas, "button", {200, 100}, {-500, 0});
  button.Add<engine::Button>();
  engine::SceneObject& slider = Box(canvas, "slider", {300, 60}, {0, -300});
  slider.Add<engine::Slider>();
  engine::SceneObject& input = Box(canvas, "input", {300, 60}, {500, -300});
  input.Add<engine::TextInput>();
  engine::SceneObject& panel = Box(canvas, "panel", {200, 200}, {500, 0});
  panel.Add<engine::Image>();
  engine::SceneObject& decoration = Box(canvas, "decoration", {200, 200}, {500, 300});
  decoration.Add<engine::Image>().raycastTarget = false;

  EXPECT_EQ(Hit(960, 840), nullptr);  // the label
  EXPECT_EQ(Hit(460, 540), &button);
  EXPECT_EQ(Hit(960, 240), &slider);
  EXPECT_EQ(Hit(1460, 240), &input);
  EXPECT_EQ(Hit(1460, 540), &panel);
  EXPECT_EQ(Hit(1460, 840), nullptr);  // image without raycastTarget
  // Inside the canvas but outside every box: the canvas object itself does not block.
  EXPECT_EQ(Hit(10, 10), nullptr);

  // A disabled widget no longer blocks.
  button.Get<engine::Button>()->SetEnabled(false);
  EXPECT_EQ(Hit(460, 540), nullptr);
}

TEST_F(HitTestTest, HiddenObjectsAndCanvasesDoNotBlock) {
  engine::SceneObject& panel = Box(canvas, "panel", {600, 600});
  panel.Add<engine::Image>();
  // Lies within the panel around the same centre, so one point covers both and the child must win.
  engine::SceneObject& button = Box(panel, "button", {200, 100});
  button.Add<engine::Button>();
  EXPECT_EQ(Hit(960, 540), &button);
  button.SetActive(false);
  EXPECT_EQ(Hit(960, 540), &panel);
  panel.SetActive(false);
  EXPECT_EQ(Hit(960, 540), nullptr);
  // Shown again so that the hidden canvas alone accounts for the next nullptr.
  panel.SetActive(true);
  canvas.SetActive(false);
  EXPECT_EQ(Hit(960, 540), nullptr);
  canvas.SetActive(true);
  canvas.Get<engine::Canvas>()->SetEnabled(false);
  EXPECT_EQ(Hit(960, 540), nullptr);
  // Widgets outside any canvas are not part of the UI.
  engine::SceneObject& loose = scene.CreateObject("loose");
  // The canvas is still disabled, so this button is the only candidate left for a hit.
  loose.Add<engine::RectTransform>().SetStretch();
  loose.Add<engine::Button>();
  EXPECT_EQ(Hit(960, 540), nullptr);
}

TEST_F(HitTestTest, SiblingOrderAndCanvasOrderPickTheFrontOne) {
  engine::SceneObject& hats = Box(canvas, "hats", {800, 600});
  hats.Add<engine::Image>();
  engine::SceneObject& neck = Box(canvas, "neck", {800, 600});
  neck.Add<engine::Image>();
  EXPECT_EQ(Hit(960, 540), &neck);  // the later sibling is in front
  hats.SetSiblingIndex(1);
  neck.SetSiblingIndex(0);
  EXPECT_EQ(Hit(960, 540), &hats);

  // A later canvas covers an earlier one; a higher sortOrder beats scene order.
  engine::Canvas& overlay = engine::CreateCanvas(scene, "Overlay");
  engine::SceneObject& shade = engine::CreateUiObject(overlay.Object(), "shade").SetStretch().Object();
  shade.Add<engine::Image>();
  EXPECT_EQ(Hit(960, 540), &shade);
  canvas.Get<engine::Canvas>()->sortOrder = 1;
  EXPECT_EQ(Hit(960, 540), &hats);
  // The hats box spans x 560..1360 and y 240..840, so this corner misses it and falls through to
  // the canvas behind.
  EXPECT_EQ(Hit(10, 10), &shade);
}

}  // namespace
