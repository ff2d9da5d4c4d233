// What a player sees of the menu's panels, drawn for real: on every panel,
// no shown text is covered by a picture or another text, no two buttons
// overlap, nothing leaves the screen; the counter and the video button stay
// clear of the title and the sun. With LUNADRIFT_SHOT_DIR set, each state is
// also saved as a screenshot there for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTraversal.h"
#include "game/ads/AdsButton.h"
#include "game/ads/AdsButtonCustomizationPanel.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

using engine::Rect;
using engine::Vec2;

struct Piece {
  engine::SceneObject* object;
  Rect rect;  // what is drawn, screen pixels
  enum Kind { kText, kPicture, kButton } kind;
};

Rect Inset(Rect r, float by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }
bool Overlap(Rect a, Rect b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; }
float Gap(Rect a, Rect b) {
  const float dx = std::max({b.x - (a.x + a.w), a.x - (b.x + b.w), 0.0f});
  const float dy = std::max({b.y - (a.y + a.h), a.y - (b.y + b.h), 0.0f});
  return std::max(dx, dy);
}
bool IsAncestor(const engine::SceneObject* a, const engine::SceneObject* b) {
  for (const engine::SceneObject* p = b->Parent(); p; p = p->Parent()) {
    if (p == a) return true;
  }
  return false;
}

// Where a label's text is drawn: its laid-out size, aligned in its box.
Rect TextRect(const engine::Label& label, Rect box) {
  const Vec2 size = label.renderedSize();
  const float fx = label.align == engine::HorizontalAlign::kLeft     ? 0.0f
                   : label.align == engine::HorizontalAlign::kCenter ? 0.5f
                                                                     : 1.0f;
  const float fy = label.verticalAlign == engine::VerticalAlign::kTop      ? 1.0f
                   : label.verticalAlign == engine::VerticalAlign::kMiddle ? 0.5f
                                                                           : 0.0f;
  return {box.x + (box.w - size.x) * fx, box.y + (box.h - size.y) * fy, size.x, size.y};
}

// Where a sprite is drawn in its box, keeping its proportions when asked.
Rect PictureRect(const engine::Image& image, Rect box) {
  const engine::Sprite* s = image.GetSprite();
  if (!image.preserveAspect || !s || s->height == 0) return box;
  const float aspect = static_cast<float>(s->width) / static_cast<float>(s->height);
  const float w = std::min(box.w, box.h * aspect);
  const float h = w / aspect;
  return {box.x + (box.w - w) * 0.5f, box.y + (box.h - h) * 0.5f, w, h};
}

class MenuLayoutTest : public menutest::MenuFixture {
 protected:
  void SetUp() override {
    // Text extents come from drawing; this test turns drawing on itself.
    app().SetRenderEveryFrame(true);
    LoadMenu();
    // The video buttons show as they do once a video is ready.
    FindComponent<game::AdsButton>()->SetEnabled(false);
    FindComponent<game::AdsButtonCustomizationPanel>()->SetEnabled(false);
    Obj("AdsButton").SetActive(true);
    Obj("ShopAdsButton").SetActive(true);
    Step(2);
  }

  // Shown pieces not hidden behind something in front of them (the front-most
  // element that takes touches at the piece's centre is the piece itself or
  // one of its parents).
  std::vector<Piece> Visible() {
    std::vector<Piece> pieces;
    const engine::Screen& sc = ctx().screen;
    engine::ForEachUiObject(scene(), {static_cast<float>(sc.width), static_cast<float>(sc.height)},
                            [&](engine::SceneObject& o, const engine::UiFrame& frame) {
                              if (const auto* l = o.Get<engine::Label>(); l && !l->text.empty()) {
                                pieces.push_back({&o, TextRect(*l, frame.rect), Piece::kText});
                              }
                              if (const auto* i = o.Get<engine::Image>(); i && i->GetSprite()) {
                                pieces.push_back({&o, PictureRect(*i, frame.rect), Piece::kPicture});
                              }
                              if (o.Get<engine::Button>()) pieces.push_back({&o, frame.rect, Piece::kButton});
                            });
    std::erase_if(pieces, [this](const Piece& p) {
      engine::SceneObject* front = engine::UiHitTest(scene(), p.rect.Center());
      return front && front != p.object && !IsAncestor(front, p.object);
    });
    return pieces;
  }

  // The faults a player would see in the state on screen now; `what` names it.
  void ExpectClean(const std::string& what) {
    Step(2);
    Shot(what);
    const std::vector<Piece> pieces = Visible();
    const engine::Screen& sc = ctx().screen;
    const Rect screen{0, 0, static_cast<float>(sc.width), static_cast<float>(sc.height)};
    for (const Piece& p : pieces) {
      EXPECT_TRUE(p.rect.x >= screen.x - 0.5f && p.rect.y >= screen.y - 0.5f && p.rect.x + p.rect.w <= screen.w + 0.5f &&
                  p.rect.y + p.rect.h <= screen.h + 0.5f)
          << what << ": " << p.object->name() << " leaves the screen";
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      for (std::size_t j = i + 1; j < pieces.size(); ++j) {
        const Piece& a = pieces[i];
        const Piece& b = pieces[j];
        if (a.object == b.object || IsAncestor(a.object, b.object) || IsAncestor(b.object, a.object)) continue;
        const bool texts = a.kind == Piece::kText || b.kind == Piece::kText;
        const bool buttons = a.kind == Piece::kButton && b.kind == Piece::kButton;
        if (a.kind == Piece::kButton && b.kind != Piece::kButton) continue;  // a button's face is its own
        if (b.kind == Piece::kButton && a.kind != Piece::kButton) continue;
        if (!texts && !buttons) continue;  // pictures may touch pictures
        // A pixel of anti-aliasing is no overlap.
        EXPECT_FALSE(Overlap(Inset(a.rect, 1), Inset(b.rect, 1)))
            << what << ": " << a.object->name() << " overlaps " << b.object->name();
      }
    }
  }

  void Shot(const std::string& what) {
    const char* dir = std::getenv("LUNADRIFT_SHOT_DIR");
    if (dir && *dir) {
      EXPECT_TRUE(app().renderer().SaveScreenshot(std::string(dir) + "/" + what + ".png"));
    }
  }

  Rect ScreenRectOf(const std::string& name) { return Obj(name).Get<engine::RectTransform>()->ScreenRect(); }
};

TEST_F(MenuLayoutTest, TheTitleScreenKeepsTheCounterAndVideoButtonClearOfTheTitleAndTheSun) {
  Data().AddTotalCollectibles(100000);
  LoadMenu();
  FindComponent<game::AdsButton>()->SetEnabled(false);
  Obj("AdsButton").SetActive(true);
  ExpectClean("home");

  // The sun is drawn in the sky picture at (1130, 165) of its 1440 × 820,
  // its disc with the bright ring 78 across.
  engine::SceneObject& sky = Obj("Sky");
  const Rect bounds = sky.Get<engine::SpriteRenderer>()->bounds();
  engine::Camera* camera = engine::Camera::Main(scene());
  ASSERT_NE(camera, nullptr);
  const Vec2 sun = camera->WorldToScreen(
      engine::Vec3{bounds.x + bounds.w * 1130.0f / 1440.0f, bounds.y + bounds.h * (1.0f - 165.0f / 820.0f), 0.0f});
  const float sunRadius = camera->WorldToScreen(engine::Vec3{bounds.x + bounds.w * (1130.0f + 78.0f) / 1440.0f, 0, 0}).x -
                          camera->WorldToScreen(engine::Vec3{bounds.x + bounds.w * 1130.0f / 1440.0f, 0, 0}).x;
  const float room = 80.0f * static_cast<float>(ctx().screen.height) / 1080.0f;  // 80 reference pixels
  for (const char* corner : {"CollectiblesPill", "AdsButton"}) {
    const Rect r = ScreenRectOf(corner);
    const float dx = std::max({r.x - sun.x, sun.x - (r.x + r.w), 0.0f});
    const float dy = std::max({r.y - sun.y, sun.y - (r.y + r.h), 0.0f});
    EXPECT_GT(std::sqrt(dx * dx + dy * dy), sunRadius + room) << corner << " crowds the sun";
    for (const Piece& p : Visible()) {
      if (!IsAncestor(&Obj("TitleText"), p.object) || p.kind == Piece::kButton) continue;
      EXPECT_GT(Gap(r, p.rect), room) << corner << " crowds the title's " << p.object->name();
    }
  }
}

TEST_F(MenuLayoutTest, EveryPanelOfTheMenuIsFreeOfOverlaps) {
  ASSERT_TRUE(Click("ShopButton"));
  ExpectClean("shop_hats");
  Obj("SaveFailed").SetActive(true);
  ExpectClean("shop_refused");
  ASSERT_TRUE(Click("NeckwearTabButton"));
  ExpectClean("shop_neckwear");
  Tap("Item_bowtie_red");
  ASSERT_TRUE(Click("CloseShopButton"));
  ExpectClean("shop_unsaved_alert");
  ASSERT_TRUE(Click("RevertButtonClose"));
  ASSERT_TRUE(Click("SettingsButton"));
  ExpectClean("settings");
  ASSERT_TRUE(Click("SettingsDone"));
  ASSERT_TRUE(Click("AboutButton"));
  ExpectClean("about");
  ASSERT_TRUE(Click("ClaimButton"));
  ExpectClean("about_gift_result");
  ASSERT_TRUE(Click("RewardResultOk"));
  ASSERT_TRUE(Click("AboutDone"));
  game::ShowRewardWindow(&Obj("RewardWindow"), Obj("RewardWindowHeader").Get<engine::Label>(),
                         Obj("RewardWindowBody").Get<engine::Label>(),
                         {"Video Failed to Play",
                          std::string("We're sorry! The video failed to play. If this issue persists, please contact "
                                      "us at ") + game::config::kSupportEmail + ".",
                          32.0f});
  ExpectClean("reward_window");
  ASSERT_TRUE(Click("RewardWindowOk"));
}

TEST_F(MenuLayoutTest, TheTermsWindowFitsTheScreen) {
  LoadMenu(false);
  ExpectClean("terms");
}

}  // namespace
