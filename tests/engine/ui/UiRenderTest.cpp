// The UI drawn headless: a sample menu saved as a PNG for people to look at,
// pixel checks of what was drawn, and the label texture cache.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Assets.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/TextTexturePool.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "game/Config.h"
#include "tests/support/SceneFixture.h"

namespace {

using engine::Color;
using engine::Vec2;

// A stand-in treat icon: an orange fish with a tail, 64 × 40 pixels.
engine::Sprite MakeFishIcon(SDL_Renderer* renderer) {
  constexpr int kW = 64;
  constexpr int kH = 40;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float bx = (static_cast<float>(x) - 26.0f) / 24.0f;
      const float by = (static_cast<float>(y) - 20.0f) / 16.0f;
      const bool body = bx * bx + by * by <= 1.0f;
      const bool tail = x >= 46 && std::abs(y - 20) <= (x - 44);
      const bool eye = (x - 14) * (x - 14) + (y - 16) * (y - 16) <= 6;
      Uint32 c = 0;
      if (body || tail) c = 0xFFF29A3Bu;
      if (eye) c = 0xFF3A2A20u;
      px[y * (s->pitch / 4) + x] = c;
    }
  }
  engine::Sprite sprite;
  sprite.name = "FishTreatIcon";
  sprite.texture = SDL_CreateTextureFromSurface(renderer, s);  // owned by Assets from here on
  sprite.width = kW;
  sprite.height = kH;
  SDL_FreeSurface(s);
  return sprite;
}

class UiRenderTest : public testsupport::SceneFixture {
 protected:
  UiRenderTest() {
    ctx().Shared<engine::Fonts>().SetPaths(game::config::kFontRegular, game::config::kFontBold);
    app().assets().AddSprite(MakeFishIcon(app().renderer().sdl()));
    DrawEveryFrame();
  }

  // The sample menu: a rounded panel with a title, a treat counter with the
  // inline icon, a button, a slider and a text input.
  void BuildSample() {
    Build("UiSample", [](engine::Scene& scene) {
      engine::SceneObject& canvas = engine::CreateCanvas(scene, "Canvas").Object();
      auto& shade = engine::CreateUiObject(canvas, "Shade").SetStretch();
      shade.Object().Add<engine::Image>().color = Color::Hex(0x2E4057, 0.35f);

      auto& panel = engine::CreateUiObject(canvas, "Panel").SetCentered({1100, 800});
      auto& panelImage = panel.Object().Add<engine::Image>();
      panelImage.color = Color::Hex(0xFFF8EC);
      panelImage.cornerRadius = 48;

      auto& title = engine::CreateUiObject(panel.Object(), "Title").SetHorizontalStretch(1.0f, 150, -40, 40, 40);
      auto& titleLabel = title.Object().Add<engine::Label>();
      titleLabel.text = "<b>Outfit shop</b>\n<size=34>Hats and neckwear for your cat</size>";
      titleLabel.fontSize = 64;
      titleLabel.align = engine::HorizontalAlign::kCenter;

      auto& treats = engine::CreateUiObject(panel.Object(), "Treats").SetAnchored({0, 1}, {500, 70}, {60, -230});
      auto& treatsLabel = treats.Object().Add<engine::Label>();
      treatsLabel.text = "<sprite=0> 1500";
      treatsLabel.fontSize = 52;
      treatsLabel.bold = true;
      treatsLabel.verticalAlign = engine::VerticalAlign::kMiddle;

      auto& price = engine::CreateUiObject(panel.Object(), "Price").SetAnchored({1, 1}, {420, 70}, {-60, -230});
      auto& priceLabel = price.Object().Add<engine::Label>();
      priceLabel.text = "250<sprite=\"FishTreat\" index=0>";
      priceLabel.fontSize = 44;
      priceLabel.align = engine::HorizontalAlign::kRight;
      priceLabel.verticalAlign = engine::VerticalAlign::kMiddle;

      auto& body = engine::CreateUiObject(panel.Object(), "Body").SetCentered({960, 140}, {0, 0});
      auto& bodyLabel = body.Object().Add<engine::Label>();
      bodyLabel.text = "A long line of text that has to wrap inside its box, with a treat <sprite=0> in it.";
      bodyLabel.fontSize = 40;
      bodyLabel.align = engine::HorizontalAlign::kCenter;

      auto& name = engine::CreateUiObject(panel.Object(), "Name").SetCentered({700, 100}, {0, -90});
      auto& nameImage = name.Object().Add<engine::Image>();
      nameImage.color = Color::Hex(0xEDE3D1);
      nameImage.cornerRadius = 20;
      name.Object().Add<engine::TextInput>().placeholder = "Enter a username";

      auto& volume = engine::CreateUiObject(panel.Object(), "Volume").SetCentered({600, 56}, {0, -190});
      volume.Object().Add<engine::Slider>().SetValue(0.6f);

      auto& play = engine::CreateUiObject(panel.Object(), "Play").SetAnchored({0.5f, 0}, {380, 110}, {0, 50});
      auto& playImage = play.Object().Add<engine::Image>();
      playImage.color = Color::Hex(0x7FB77E);
      playImage.cornerRadius = 55;
      play.Object().Add<engine::Button>();
      auto& playText = engine::CreateUiObject(play.Object(), "Text").SetStretch();
      auto& playLabel = playText.Object().Add<engine::Label>();
      playLabel.text = "<b>Play</b>";
      playLabel.fontSize = 56;
      playLabel.color = Color::White();
      playLabel.align = engine::HorizontalAlign::kCenter;
      playLabel.verticalAlign = engine::VerticalAlign::kMiddle;
    });
  }

  // Output pixel at a screen point (y up) of the 1280 × 720 view, as 0xRRGGBB.
  std::uint32_t Pixel(Vec2 screen) {
    const SDL_Rect r{static_cast<int>(screen.x), 719 - static_cast<int>(screen.y), 1, 1};
    Uint32 p = 0;
    SDL_RenderReadPixels(app().renderer().sdl(), &r, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    return p & 0xFFFFFF;
  }
  // Number of pixels of a screen rectangle (y up) near `rgb`.
  int CountNear(engine::Rect area, std::uint32_t rgb, int tolerance = 40) {
    int n = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.h); ++y) {
      for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.w); ++x) {
        const std::uint32_t p = Pixel({static_cast<float>(x), static_cast<float>(y)});
        auto d = [&](int shift) { return std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)); };
        if (d(16) <= tolerance && d(8) <= tolerance && d(0) <= tolerance) ++n;
      }
    }
    return n;
  }
};

TEST_F(UiRenderTest, SampleMenuDrawsPanelsTextAndInlineIcons) {
  BuildSample();
  Step(3);
  const auto shot = std::filesystem::temp_directory_path() / "lunadrift-ui-sample.png";
  ASSERT_TRUE(app().renderer().SaveScreenshot(shot.string()));
  std::cout << "UI sample screenshot: " << shot << "\n";

  const float s = 2.0f / 3.0f;
  // Panel centre is the panel colour; the corner of the panel's box lies
  // outside the rounding and shows the shaded background instead.
  EXPECT_EQ(Pixel(Vec2{960, 560} * s), 0xFFF8ECu);
  EXPECT_NE(Pixel(Vec2{411, 141} * s), 0xFFF8ECu);
  // The button: its green with white text on it.
  const engine::Rect play = Find("Play")->Get<engine::RectTransform>()->ScreenRect();
  EXPECT_GT(CountNear(play, 0x7FB77E, 8), 100);
  EXPECT_GT(CountNear(play, 0xFFFFFF, 30), 30);
  // The counter: dark text and the orange icon.
  const engine::Rect treats = Find("Treats")->Get<engine::RectTransform>()->ScreenRect();
  EXPECT_GT(CountNear(treats, 0x323232, 50), 40);
  EXPECT_GT(CountNear(treats, 0xF29A3B, 30), 150);
  const engine::Rect price = Find("Price")->Get<engine::RectTransform>()->ScreenRect();
  EXPECT_GT(CountNear(price, 0xF29A3B, 30), 100);
  // The wrapped body text needs two lines.
  const auto* body = Find("Body")->Get<engine::Label>();
  EXPECT_GT(body->renderedSize().y, 2 * 40 * s);
}

TEST_F(UiRenderTest, LabelTextureIsRebuiltOnlyWhenItsContentChanges) {
  BuildSample();
  Step(3);
  auto* label = Find("Treats")->Get<engine::Label>();
  auto* rt = Find("Treats")->Get<engine::RectTransform>();
  EXPECT_EQ(label->rebuilds(), 1u);
  label->SetText("<sprite=0> 1500");  // the same text
  rt->anchoredPosition.y -= 20;       // moving does not re-rasterize
  Step(2);
  EXPECT_EQ(label->rebuilds(), 1u);
  label->SetText("<sprite=0> 1510");
  Step(2);
  EXPECT_EQ(label->rebuilds(), 2u);
  label->color = Color::Hex(0xAA0000);
  Step();
  EXPECT_EQ(label->rebuilds(), 3u);
  rt->sizeDelta.x += 40;  // a new box size lays the text out again
  Step();
  EXPECT_EQ(label->rebuilds(), 4u);
}

TEST_F(UiRenderTest, ASceneBuiltAgainTakesTheTextsTheLastOneRasterized) {
  engine::TextTexturePool& pool = app().context().Shared<engine::TextTexturePool>();
  BuildSample();
  Step(2);
  const std::size_t before = pool.size();
  BuildSample();  // the first scene goes, its labels' textures are kept
  const std::size_t kept = pool.size();
  EXPECT_GE(kept, before + 3);
  Step(2);  // the new labels show the same texts: they take them back
  EXPECT_LE(pool.size(), before);
  EXPECT_EQ(Find("Treats")->Get<engine::Label>()->rebuilds(), 1u);

  // A text that changed gives its old texture to the pool, and changing back takes it.
  auto* label = Find("Treats")->Get<engine::Label>();
  const std::size_t settled = pool.size();
  label->SetText("<sprite=0> 1510");
  Step();
  EXPECT_EQ(pool.size(), settled + 1);
  label->SetText("<sprite=0> 1500");
  Step();
  EXPECT_EQ(pool.size(), settled + 1);  // the 1510 one kept, the 1500 one taken back
}

TEST_F(UiRenderTest, TheTextPoolKeepsAtMostItsCapacityInTexturesAndBytesAndClears) {
  engine::TextTexturePool& pool = app().context().Shared<engine::TextTexturePool>();
  BuildSample();
  Step();
  auto* label = Find("Treats")->Get<engine::Label>();
  label->fontSize = 10;  // small enough that the count, not the bytes, is the limit
  for (std::size_t i = 0; i < engine::TextTexturePool::kCapacity + 10; ++i) {
    label->SetText("text " + std::to_string(i));
    Step();
  }
  EXPECT_EQ(pool.size(), engine::TextTexturePool::kCapacity);
  EXPECT_LE(pool.bytes(), engine::TextTexturePool::kCapacityBytes);

  // Large texts: the oldest go to keep the pixels within the byte budget,
  // and one larger than the whole budget is not kept at all.
  auto* rt = Find("Body")->Get<engine::RectTransform>();
  auto* body = Find("Body")->Get<engine::Label>();
  rt->sizeDelta = {1800, 1000};
  body->fontSize = 90;
  std::string page;
  for (int i = 0; i < 40; ++i) page += "many words of a long page ";
  for (int i = 0; i < 12; ++i) {
    body->SetText(page.substr(0, 200 + static_cast<std::size_t>(i)));
    Step();
    EXPECT_LE(pool.bytes(), engine::TextTexturePool::kCapacityBytes);
  }
  EXPECT_LT(pool.size(), engine::TextTexturePool::kCapacity) << "big texts pushed small ones out";
  body->SetText(page);
  Step();
  ASSERT_GT(body->renderedSize().x * body->renderedSize().y * 4.0f,
            static_cast<float>(engine::TextTexturePool::kCapacityBytes));
  const std::size_t before = pool.size();
  body->SetText("short");
  Step();
  EXPECT_EQ(pool.size(), before) << "a text over the whole budget is destroyed, not kept";
  EXPECT_LE(pool.bytes(), engine::TextTexturePool::kCapacityBytes);

  pool.Clear();
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.bytes(), 0u);
}

TEST_F(UiRenderTest, PressedButtonIsTintedAndHiddenObjectsAreNotDrawn) {
  BuildSample();
  Step();
  const engine::Rect play = Find("Play")->Get<engine::RectTransform>()->ScreenRect();
  const Vec2 probe{play.x + 20, play.Center().y};
  EXPECT_EQ(Pixel(probe), 0x7FB77Eu);
  Find("Play")->Get<engine::Button>()->interactable = false;
  Step();
  EXPECT_NE(Pixel(probe), 0x7FB77Eu);
  Find("Panel")->SetActive(false);
  Step();
  EXPECT_EQ(CountNear(play, 0x7FB77E, 8), 0);
}

TEST_F(UiRenderTest, LongInputTextScrollsInsideItsBoxWithTheCaretAtTheEnd) {
  BuildSample();
  auto* input = Find("Name")->Get<engine::TextInput>();
  input->SetText("a username far too long for the box it is typed into");
  input->Focus();
  Step();
  const auto shot = std::filesystem::temp_directory_path() / "lunadrift-ui-input.png";
  ASSERT_TRUE(app().renderer().SaveScreenshot(shot.string()));
  const engine::Rect box = Find("Name")->Get<engine::RectTransform>()->ScreenRect();
  // Text stays inside the box: the panel left and right of it, past the
  // focus ring (12 px here), is clean.
  EXPECT_EQ(CountNear({box.x - 52, box.y, 38, box.h}, 0x323232, 60), 0);
  EXPECT_EQ(CountNear({box.x + box.w + 14, box.y, 38, box.h}, 0x323232, 60), 0);
  // The caret sits near the right end (first half of its blink).
  const float pad = 20 * 2.0f / 3.0f;
  EXPECT_GT(CountNear({box.x + box.w - pad - 4, box.y + 10, pad + 4, box.h - 20}, 0x323232, 10), 20);
}

}  // namespace
