// The game in a real window on its own X server, driven by real key presses
// (XTest): the keys travel the whole way a player's do (X server, SDL's X11
// driver and its input method, the engine's input, the UI), not only the
// engine's part of it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiEventSystem.h"
#include "game/Game.h"
#include "game/run/GameController.h"
#include "game/scenes/Scenes.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/ScriptedNetwork.h"
#include "tests/support/Xvfb.h"

// Last: Xlib's macros (Status, None, Bool), which SDL_syswm.h brings in
// too, would rename words in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class WindowKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testsupport::Xvfb(1280, 720); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_ || server_->display().empty()) GTEST_SKIP() << "no Xvfb to run against";
    ::setenv("DISPLAY", server_->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AppOptions options;
    options.headless = false;
    options.dataDir = dataDir_.path().string();
    options.seed = 1;
    app_ = std::make_unique<engine::App>(options, game::Description());
    ASSERT_TRUE(app_->Init()) << app_->error();
    app_->SetNetwork(std::make_unique<testsupport::ScriptedNetwork>(app_->context().time));
    game::PrepareApp(*app_);
    game::RegisterScenes(app_->scenes());
    x_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(x_, nullptr);
  }

  // No window manager: the pointer goes over the game's window and the
  // window gets the keyboard, as a click on it would give.
  void FocusWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(app_->renderer().window(), &info));
    XTestFakeMotionEvent(x_, -1, 640, 360, 0);
    XSetInputFocus(x_, info.info.x11.window, RevertToPointerRoot, CurrentTime);
    XSync(x_, False);
    Frames(3);
  }

  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    app_.reset();
  }

  // A key pressed and let go on the X server, with a modifier held around it.
  void Key(KeySym sym, KeySym modifier = NoSymbol) {
    const KeyCode mod = modifier != NoSymbol ? XKeysymToKeycode(x_, modifier) : 0;
    const KeyCode code = XKeysymToKeycode(x_, sym);
    if (mod) XTestFakeKeyEvent(x_, mod, True, 0);
    XTestFakeKeyEvent(x_, code, True, 0);
    XTestFakeKeyEvent(x_, code, False, 0);
    if (mod) XTestFakeKeyEvent(x_, mod, False, 0);
    // Once the server has answered this, it has sent the events to SDL.
    XSync(x_, False);
    Frames(3);
  }
  void Type(const std::string& ascii) {
    for (char c : ascii) {
      const bool upper = c >= 'A' && c <= 'Z';
      const KeySym sym = c == ' ' ? XK_space
                                  : XStringToKeysym(std::string(1, upper ? static_cast<char>(c - 'A' + 'a') : c).c_str());
      Key(sym, upper ? XK_Shift_L : NoSymbol);
    }
  }

  // Frames as the game's loop runs them in a window, at a fixed step.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      app_->PumpEvents();
      app_->Frame(engine::App::kHeadlessFrameTime);
    }
  }
  bool FramesUntil(const std::function<bool()>& pred, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !pred(); ++i) Frames(1);
    return pred();
  }
  void Load(const char* scene) {
    ASSERT_TRUE(app_->scenes().LoadSceneNow(scene));
    Frames(2);
    FocusWindow();
  }
  engine::Scene& scene() { return *app_->scenes().current(); }
  bool Shown(const std::string& name) {
    engine::SceneObject* o = app_->scenes().FindObject(name);
    return o && o->activeInHierarchy();
  }
  bool Click(const std::string& name) {
    engine::SceneObject* o = app_->scenes().FindObject(name);
    engine::Button* b = o ? o->Get<engine::Button>() : nullptr;
    return b && b->Click();
  }
  engine::TextInput& Field(const std::string& name) {
    return *app_->scenes().FindObject(name)->Get<engine::TextInput>();
  }
  std::string Ring() {
    engine::SceneObject* o = scene().System<engine::UiEventSystem>().focusRingTarget();
    return o ? o->name() : "<none>";
  }

  static testsupport::Xvfb* server_;
#if defined(__SANITIZE_ADDRESS__)
  // SDL's X11 driver and the GL stack keep a few allocations past SDL_Quit;
  // they are the system's, not the game's.
  __lsan::ScopedDisabler systemLibraries_;
#endif
  testsupport::TempDir dataDir_;
  std::unique_ptr<engine::App> app_;
  Display* x_ = nullptr;
};

testsupport::Xvfb* WindowKeysTest::server_ = nullptr;

TEST_F(WindowKeysTest, SpacePressesNoMenuButtonButStartsAndJumpsARun) {
  Load(game::scenes::kMainMenu);
  ASSERT_TRUE(Shown("TermsPanel"));
  Key(XK_Escape);
  Key(XK_space);
  Key(XK_Up);
  EXPECT_TRUE(Shown("TermsPanel")) << "the first terms wait for an answer";
  Key(XK_Tab);
  EXPECT_EQ(Ring(), "AgreeButton");
  Key(XK_Return);
  ASSERT_FALSE(Shown("TermsPanel"));
  Key(XK_space);
  Key(XK_Up);
  Frames(3);
  EXPECT_EQ(app_->scenes().currentSceneName(), game::scenes::kMainMenu) << "How to play stays closed";

  Load(game::scenes::kMainScene);
  Frames(60);
  Key(XK_space);
  auto* gc = game::GameController::instance.get();
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(FramesUntil([gc] { return gc->gameActive; }, 30)) << "Space starts the run in play";
}

TEST_F(WindowKeysTest, ACodeWindowTakesTypingTabEscapeAndAPaste) {
  Load(game::scenes::kMainMenu);
  ASSERT_TRUE(Click("AgreeButton"));
  Frames(2);
  ASSERT_TRUE(Click("EnterCodeButton"));
  Frames(2);
  engine::TextInput& code = Field("EnterCodeInputField");
  ASSERT_TRUE(code.focused());
  Type("Ab3 x");
  EXPECT_EQ(code.text(), "Ab3 x") << "Space types in the field, it does not jump or press";
  Key(XK_BackSpace, XK_Control_L);
  EXPECT_EQ(code.text(), "Ab3 ");
  Key(XK_a, XK_Control_L);
  app_->platform().SetClipboardText("Zx9kQ2mN7pR4");
  Key(XK_v, XK_Control_L);
  EXPECT_EQ(code.text(), "Zx9kQ2mN7pR4") << "pasted over the selection from the system clipboard";
  Key(XK_Tab);
  EXPECT_EQ(Ring(), "RedeemButton");
  Key(XK_Tab, XK_Shift_L);
  EXPECT_EQ(Ring(), "EnterCodeInputField");
  Key(XK_Escape);
  EXPECT_FALSE(Shown("EnterCodePanel"));
}

}  // namespace
