// The panel kit's pieces in a bare scene: a window fits what it stacks, its
// close button keeps to the corner, the input row takes text within its
// limit, and a result window's OK hides it.
#include "game/scenes/menu/PanelKit.h"

#include <gtest/gtest.h>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/TextInput.h"

namespace {

using game::kit::kBoxPadding;
using game::kit::kBoxSpacing;
using game::kit::kButtonHeight;

// The enum is the test's own, so the kit takes layers it has no knowledge of. kWindow counts as 1,
// which keeps the layer check from passing on a plain zero.
enum class Layer { kBack, kWindow };

class PanelKitTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the canvas already exists when the screen gets
  // its size. That is early enough, because the tests ask for rectangles later.
  PanelKitTest() : scene(ctx, "Kit", 0) { ctx.screen = {1920, 1080}; }
  engine::Rect RectOf(const engine::SceneObject& o) { return o.Get<engine::RectTransform>()->ScreenRect(); }

  // Order matters from here down: the scene is built on ctx, and the canvas on the scene.
  engine::EngineContext ctx;
  engine::Scene scene;
  engine::SceneObject& canvas = engine::CreateCanvas(scene, "Canvas").Object();
  game::kit::PanelKit ui;
};

TEST_F(PanelKitTest, AWindowFitsItsPiecesAndKeepsTheCloseButtonInItsCorner) {
  const game::kit::Window w = ui.MakeWindow(canvas, "Name", Layer::kWindow, 1000);
  engine::Label& title = ui.Title(*w.box, "NameTitle", "Choose a name");
  ui.Body(*w.box, "NameBody", "Two\nlines");
  const game::kit::InputRow input = ui.MakeInputRow(*w.box, "NameInput", "Your name", 5, "Name");
  ui.Button(ui.Buttons(*w.box, "NameButtons"), "NameSave", "Save", nullptr);
  engine::Button& close = ui.CloseButton(*w.box, "NameClose", nullptr);
  EXPECT_FALSE(w.overlay->activeSelf()) << "windows start hidden";
  EXPECT_EQ(w.overlay->Get<engine::RectTransform>()->layer, static_cast<int>(Layer::kWindow));
  w.overlay->SetActive(true);
  // No frame is stepped in this test, so the layout has to be run by hand before a rectangle is
  // read.
  w.box->Get<engine::LayoutGroup>()->LayoutNow();

  const float inputHeight = game::kit::TextHeight("Name", 36.0f) + 10.0f + 110.0f;
  const float pieces = game::kit::TextHeight("x", game::kit::kTitleSize) + game::kit::TextHeight("Two\nlines", 42.0f) +
                       inputHeight + kButtonHeight;
  // Four stacked pieces (title, body, input row, buttons) leave three gaps. The close button is in
  // the box too but adds neither height nor a gap.
  EXPECT_NEAR(RectOf(*w.box).h, 2 * kBoxPadding + pieces + 3 * kBoxSpacing, 1e-3);
  EXPECT_NEAR(RectOf(input.input->Object()).w, 1000 - 2 * kBoxPadding, 1e-3) << "pieces span the box";
  const engine::Rect box = RectOf(*w.box);
  const engine::Rect corner = RectOf(close.Object());
  // Y grows upwards, so x + w and y + h give the top right corner; the button sits 24 in from both
  // edges.
  EXPECT_NEAR(corner.x + corner.w, box.x + box.w - 24, 1e-3);
  EXPECT_NEAR(corner.y + corner.h, box.y + box.h - 24, 1e-3);
  EXPECT_NEAR(RectOf(title.Object()).y + RectOf(title.Object()).h, box.y + box.h - kBoxPadding, 1e-3)
      << "the close button does not push the title down";

  // The row was made with a limit of 5, so longer text is cut to its first five letters, not
  // refused.
  input.input->SetText("Whiskers");
  EXPECT_EQ(input.input->text(), "Whisk");
}

TEST_F(PanelKitTest, AResultWindowTellsAnOutcomeAndItsOkHidesIt) {
  const game::kit::ResultWindow r = ui.MakeResultWindow(canvas, "Outcome", Layer::kWindow, "Try again");
  ASSERT_NE(r.success, nullptr);
  // The window starts hidden; unless it is shown first, the check after the click would hold
  // without OK doing anything.
  r.window.overlay->SetActive(true);
  r.header->SetText("Saved");
  EXPECT_TRUE(r.ok->Click());
  EXPECT_FALSE(r.window.overlay->activeSelf());
  // Leaving out the last argument leaves success null, so callers must check it before use.
  EXPECT_EQ(ui.MakeResultWindow(canvas, "Plain", Layer::kWindow).success, nullptr);
}

}  // namespace
