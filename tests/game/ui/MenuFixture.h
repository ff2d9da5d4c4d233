// The main menu, loaded headless with the game's sprites, for the shop,
// audio, prompt and reward tests: taps at a widget's centre, clicks, and the
// partners a test reads.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTraversal.h"
#include "game/Config.h"
#include "game/data/DataController.h"
#include "tests/support/SceneFixture.h"

namespace menutest {

class MenuFixture : public testsupport::SceneFixture {
 protected:
  MenuFixture() {
    EXPECT_TRUE(app().LoadAssets(game::config::kBuildAssetDir));
    ctx().Shared<engine::Fonts>().SetPaths(game::config::kFontRegular, game::config::kFontBold);
    RegisterGameScenes();
  }

  // Loads the menu and runs its first frame (every Start has run).
  void LoadMenu(bool agreeToTerms = true) {
    Load("MainMenu");
    Step();
    if (agreeToTerms && Shown("TermsPanel")) {
      ASSERT_TRUE(Click("AgreeButton"));
    }
    Step();
  }

  engine::SceneObject& Obj(const std::string& name) {
    engine::SceneObject* o = Find(name);
    // gtest reports the exception as a failure of the running test.
    if (!o) throw std::runtime_error("no object named " + name);
    return *o;
  }
  bool Shown(const std::string& name) {
    engine::SceneObject* o = Find(name);
    return o && o->activeInHierarchy();
  }
  std::string Text(const std::string& name) {
    engine::SceneObject* o = Find(name);
    engine::Label* l = o ? o->GetInChildren<engine::Label>() : nullptr;
    return l ? l->text : std::string("<no label " + name + ">");
  }
  // Clicks a button from code (it must be shown and interactable).
  bool Click(const std::string& name) {
    engine::SceneObject* o = Find(name);
    engine::Button* b = o ? o->Get<engine::Button>() : nullptr;
    return b && b->Click();
  }
  // Whether `front` is drawn after (in front of) `back`.
  bool DrawnInFront(const std::string& front, const std::string& back) {
    int i = 0;
    int f = -1;
    int b = -1;
    const engine::Screen& s = ctx().screen;
    engine::ForEachUiObject(scene(), {static_cast<float>(s.width), static_cast<float>(s.height)},
                            [&](engine::SceneObject& o, const engine::UiFrame&) {
                              if (o.name() == front) f = i;
                              if (o.name() == back) b = i;
                              ++i;
                            });
    EXPECT_GE(f, 0) << front << " is not drawn";
    EXPECT_GE(b, 0) << back << " is not drawn";
    return f > b;
  }
  engine::Vec2 Centre(const std::string& name) {
    const engine::Rect r = Obj(name).Get<engine::RectTransform>()->ScreenRect();
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  }
  // A finger down and up at a screen point, a frame each.
  void TapAt(engine::Vec2 at) {
    app().input().PressFinger(0, at);
    Step();
    app().input().ReleaseFinger(0);
    Step();
  }
  void Tap(const std::string& name) { TapAt(Centre(name)); }

  game::DataController& Data() {
    auto* d = FindComponent<game::DataController>();
    EXPECT_NE(d, nullptr);
    return *d;
  }
};

}  // namespace menutest
