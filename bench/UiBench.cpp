// UI costs per frame: a menu-like canvas (20 widgets, 10 labels) drawn
// headless with unchanged text, the same with every label's text changing
// (what the texture cache saves), and the hit test over it; and the layout
// groups' frame pass over a window of stacks and a grid.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiRenderer.h"
#include "game/Config.h"
#include "game/Game.h"

namespace {

using engine::Color;

// 1 background panel, 10 buttons (each with a label), 4 images, 3 sliders
// and 2 text inputs: 20 widgets and 10 labels.
void BuildMenu(engine::Scene& scene) {
  engine::SceneObject& canvas = engine::CreateCanvas(scene, "Canvas").Object();
  auto& panel = engine::CreateUiObject(canvas, "Panel").SetCentered({1500, 950});
  auto& bg = panel.Object().Add<engine::Image>();
  bg.color = Color::Hex(0xFFF8EC);
  bg.cornerRadius = 48;
  for (int i = 0; i < 10; ++i) {
    const float x = (i % 2 == 0) ? -350.0f : 350.0f;
    const float y = 330.0f - static_cast<float>(i / 2) * 130.0f;
    auto& b = engine::CreateUiObject(panel.Object(), "Button" + std::to_string(i)).SetCentered({560, 110}, {x, y});
    auto& img = b.Object().Add<engine::Image>();
    img.color = Color::Hex(0x7FB77E);
    img.cornerRadius = 30;
    b.Object().Add<engine::Button>();
    auto& l = engine::CreateUiObject(b.Object(), "Text").SetStretch().Object().Add<engine::Label>();
    l.text = i % 3 == 0 ? "<b>Menu entry</b> " + std::to_string(i) : "<sprite=0> " + std::to_string(i * 250);
    l.fontSize = 44;
    l.align = engine::HorizontalAlign::kCenter;
    l.verticalAlign = engine::VerticalAlign::kMiddle;
  }
  for (int i = 0; i < 4; ++i) {
    auto& im = engine::CreateUiObject(panel.Object(), "Icon" + std::to_string(i))
                   .SetAnchored({0, 0}, {90, 90}, {60.0f + 110.0f * static_cast<float>(i), 40});
    im.Object().Add<engine::Image>().color = Color::Hex(0xF29A3B);
  }
  for (int i = 0; i < 3; ++i) {
    auto& s = engine::CreateUiObject(panel.Object(), "Slider" + std::to_string(i))
                  .SetAnchored({1, 0}, {420, 50}, {-60, 40.0f + 70.0f * static_cast<float>(i)});
    s.Object().Add<engine::Slider>().SetValue(0.3f * static_cast<float>(i + 1));
  }
  for (int i = 0; i < 2; ++i) {
    auto& t = engine::CreateUiObject(panel.Object(), "Input" + std::to_string(i))
                  .SetCentered({600, 90}, {-320.0f + 640.0f * static_cast<float>(i), -330});
    t.Object().Add<engine::Image>().color = Color::Hex(0xEDE3D1);
    t.Object().Add<engine::TextInput>().SetText(i == 0 ? "Milo" : "");
    t.Object().Get<engine::TextInput>()->placeholder = "Code";
  }
}

struct MenuApp {
  MenuApp() {
    engine::AppOptions o;
    o.headless = true;
    o.dataDir = "/tmp";
    app = std::make_unique<engine::App>(o, game::Description());
    if (!app->Init()) return;
    app->context().Shared<engine::Fonts>().SetPaths(game::config::kFontRegular, game::config::kFontBold);
    app->scenes().Register("UiBenchMenu", BuildMenu);
    ok = app->scenes().LoadSceneNow("UiBenchMenu");
    if (ok) app->Frame(engine::App::kHeadlessFrameTime);  // first draw rasterizes the text
  }
  engine::Scene& scene() { return *app->scenes().current(); }
  std::unique_ptr<engine::App> app;
  bool ok = false;
};

void BM_UiMenuDraw(benchmark::State& state) {
  MenuApp m;
  if (!m.ok) {
    state.SkipWithError("headless app did not start");
    return;
  }
  engine::Renderer& r = m.app->renderer();
  for (auto _ : state) {
    r.BeginFrame(Color::Hex(0xBFE3F2));
    engine::DrawUI(r, m.scene());
  }
}
BENCHMARK(BM_UiMenuDraw)->Unit(benchmark::kMicrosecond);

// The whole frame loop (input, updates, world and UI) over the same menu.
void BM_UiMenuFrame(benchmark::State& state) {
  MenuApp m;
  if (!m.ok) {
    state.SkipWithError("headless app did not start");
    return;
  }
  for (auto _ : state) m.app->Frame(engine::App::kHeadlessFrameTime);
}
BENCHMARK(BM_UiMenuFrame)->Unit(benchmark::kMicrosecond);

// Every label's text changes every frame: the cost the texture cache avoids.
void BM_UiMenuDrawChangingText(benchmark::State& state) {
  MenuApp m;
  if (!m.ok) {
    state.SkipWithError("headless app did not start");
    return;
  }
  std::vector<engine::Label*> labels = m.scene().FindComponents<engine::Label>();
  engine::Renderer& r = m.app->renderer();
  int n = 0;
  for (auto _ : state) {
    ++n;
    for (engine::Label* l : labels) l->text = "<sprite=0> " + std::to_string(n);
    r.BeginFrame(Color::Hex(0xBFE3F2));
    engine::DrawUI(r, m.scene());
  }
}
BENCHMARK(BM_UiMenuDrawChangingText)->Unit(benchmark::kMicrosecond);

void BM_UiHitTest(benchmark::State& state) {
  MenuApp m;
  if (!m.ok) {
    state.SkipWithError("headless app did not start");
    return;
  }
  float x = 0.0f;
  for (auto _ : state) {
    x = x > 1270.0f ? 0.0f : x + 7.0f;
    benchmark::DoNotOptimize(engine::UiHitTest(m.scene(), {x, 360.0f}));
  }
}
BENCHMARK(BM_UiHitTest);

// The frame pass of the layout groups over a window like the shop's: a
// fitted box stacking a title, two texts and a button row, and a grid page
// of eleven cells, all shown.
void BuildLaidOutWindow(engine::Scene& scene) {
  engine::SceneObject& canvas = engine::CreateCanvas(scene, "Canvas").Object();
  auto& box = engine::CreateUiObject(canvas, "Box").SetAnchored({0.5f, 1.0f}, {1200, 100});
  auto& stack = box.Object().Add<engine::VerticalLayoutGroup>();
  stack.padding = engine::Padding::All(50);
  stack.spacing = 28;
  stack.fitHeight = true;
  stack.expandChildrenAcross = true;
  for (int i = 0; i < 3; ++i) engine::CreateUiObject(box.Object(), "Text" + std::to_string(i)).sizeDelta = {0, 80};
  auto& row = engine::CreateUiObject(box.Object(), "Row");
  auto& rowGroup = row.Object().Add<engine::HorizontalLayoutGroup>();
  rowGroup.spacing = 40;
  rowGroup.fitHeight = true;
  rowGroup.childAlignment = engine::ChildAlignment::kMiddleCenter;
  for (int i = 0; i < 3; ++i) engine::CreateUiObject(row.Object(), "Button" + std::to_string(i)).sizeDelta = {380, 120};
  auto& page = engine::CreateUiObject(canvas, "Page").SetCentered({1140, 720});
  auto& grid = page.Object().Add<engine::GridLayoutGroup>();
  grid.cellSize = {250, 220};
  grid.spacing = {25, 20};
  grid.columns = 4;
  for (int i = 0; i < 11; ++i) engine::CreateUiObject(page.Object(), "Cell" + std::to_string(i));
}

void BM_UiLayoutPass(benchmark::State& state) {
  engine::EngineContext ctx;
  ctx.screen = {1280, 720};
  engine::Scene scene(ctx, "UiBenchLayout", 0);
  BuildLaidOutWindow(scene);
  for (auto _ : state) scene.RunAnimate(0.0f);
}
BENCHMARK(BM_UiLayoutPass);

}  // namespace
