// The menu's windows with the keyboard and a gamepad, as a desktop player
// uses them: a text window opens ready to type, Tab and the arrows move a
// visible focus, Enter sends the form or presses the focused button, Escape
// closes the front window as its close button would (not the first terms),
// and the clipboard pastes into the field being edited.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/EngineContext.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiEventSystem.h"
#include "game/run/GameController.h"
#include "tests/game/ui/MenuFixture.h"
#include "tests/support/KeyEvents.h"

namespace {

using testsupport::PressKey;
using testsupport::PressPad;
using testsupport::TypeText;

class MenuKeyboardTest : public menutest::MenuFixture {
 protected:
  // Looked up on each call, so it follows the current scene after a load.
  engine::UiEventSystem& ui() { return scene().System<engine::UiEventSystem>(); }
  engine::TextInput& Field(const std::string& name) { return *Obj(name).Get<engine::TextInput>(); }
  // The frame after the press lets the window or focus change before the test looks. Pad and Type
  // do the same.
  void Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    PressKey(app().input(), sym, mod);
    Step();
  }
  void Pad(Uint8 button) {
    PressPad(app().input(), button);
    Step();
  }
  void Type(const std::string& text) {
    TypeText(app().input(), text);
    Step();
  }
  // A name in place of a null pointer lets tests compare the focus directly and print it on
  // failure.
  std::string Ring() {
    engine::SceneObject* o = ui().focusRingTarget();
    return o ? o->name() : "<none>";
  }
  // Presses the button from code, leaving the keys for the window itself. A failed assertion here
  // ends this helper, not the test that called it.
  void Open(const std::string& button) {
    ASSERT_TRUE(Click(button)) << button;
    Step();
  }
};

TEST_F(MenuKeyboardTest, ATreatCodeIsTypedEnteredAndItsWindowsClosedWithTheKeys) {
  LoadMenu();
  Open("EnterCodeButton");
  engine::TextInput& code = Field("EnterCodeInputField");
  EXPECT_TRUE(code.focused()) << "the window opens ready to type";
  EXPECT_EQ(Ring(), "EnterCodeInputField");
  Type("abc");
  EXPECT_EQ(code.text(), "abc");
  Key(SDLK_ESCAPE);
  EXPECT_FALSE(Shown("EnterCodePanel")) << "Escape is the close button";
  EXPECT_FALSE(code.focused());

  Open("EnterCodeButton");
  ASSERT_TRUE(code.focused());
  // Clears whatever the closed window may have kept of "abc", so the code is entered whole.
  code.SetText("");
  Type("Ab3dEf7hJk2M");
  Key(SDLK_RETURN);
  EXPECT_TRUE(Shown("EnterCodeResult")) << "Enter redeems";
  EXPECT_FALSE(code.focused()) << "the field under the result window takes no keys";
  Type("zz");
  EXPECT_EQ(code.text(), "Ab3dEf7hJk2M");
  // Either answer is accepted, as the test does not fix the outcome. The result is read before
  // Escape hides it.
  ASSERT_TRUE(StepUntil([this] { return Shown("EnterCodeResultOk") || Shown("EnterCodeResultSuccess"); }, 3000));
  const bool granted = Shown("EnterCodeResultSuccess");
  Key(SDLK_ESCAPE);
  EXPECT_FALSE(Shown("EnterCodeResult"));
  // A granted code closes the entry window along with the result. A refused one leaves it open for
  // another try.
  EXPECT_EQ(Shown("EnterCodePanel"), !granted) << "Escape is the result's own button, nothing more";
  Step();
  if (!granted) {
    EXPECT_TRUE(code.focused()) << "back in the window, ready to type again";
  }
}

TEST_F(MenuKeyboardTest, EscapeClosesEachWindowAsItsOwnCloseButtonWould) {
  LoadMenu();
  for (const char* window : {"SettingsPanel", "AboutPanel", "LeaderboardPanel", "BackupPanel", "ImportPanel",
                             "EnterCodePanel", "UsernamePanel", "UpdateNotifierWindow", "CustomizationPanel"}) {
    SCOPED_TRACE(window);
    // Shown directly rather than through its button, so a window that normally opens from another
    // is tested alone. The frame before Escape lets the UI take notice of it.
    Obj(window).SetActive(true);
    Step();
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Shown(window));
    Step();
  }
  // The shop is last in the list, so this looks at the title screen just after the shop closed.
  EXPECT_TRUE(Shown("MainMenu")) << "the title screen is back after the shop";
}

TEST_F(MenuKeyboardTest, TheFirstTermsIgnoreEscapeAndEnterUntilTheAgreeButtonIsChosen) {
  LoadMenu(/*agreeToTerms=*/false);
  ASSERT_TRUE(Shown("TermsPanel"));
  Key(SDLK_ESCAPE);
  Key(SDLK_RETURN);
  Pad(SDL_CONTROLLER_BUTTON_B);
  EXPECT_TRUE(Shown("TermsPanel")) << "the terms have no close and no default";
  // -1 is the stored value while the terms are unanswered. Enter counts only after Tab has put the
  // focus on the button.
  EXPECT_EQ(Data().GetTermsAgree(), -1);
  Key(SDLK_TAB);
  EXPECT_EQ(Ring(), "AgreeButton");
  Key(SDLK_RETURN);
  EXPECT_FALSE(Shown("TermsPanel"));
  EXPECT_NE(Data().GetTermsAgree(), -1);
}

TEST_F(MenuKeyboardTest, TabAndShiftTabCycleTheSettingsAndTheArrowsMoveAVolume) {
  LoadMenu();
  Open("SettingsButton");
  ASSERT_TRUE(Shown("SettingsPanel"));
  EXPECT_EQ(Ring(), "<none>") << "no text field: no focus until a key asks";
  std::vector<std::string> order;
  // Collects names until the first comes round again: with stops a, b, c the fourth Tab gives a
  // and ends the loop with three names. If the focus never wraps, the limit of 12 ends it and the
  // check on the front name fails.
  for (int i = 0; i < 12; ++i) {
    Key(SDLK_TAB);
    if (!order.empty() && Ring() == order.front()) break;
    order.push_back(Ring());
  }
  ASSERT_GE(order.size(), 3u) << "two volumes and Done at least";
  EXPECT_EQ(Ring(), order.front()) << "Tab wraps around";
  // The focus is on the first stop here, so one step back must wrap to the last.
  Key(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_EQ(Ring(), order.back()) << "Shift+Tab goes back";
  for (const std::string& name : order) {
    EXPECT_TRUE(Shown(name));
    // The handler found must be the focused object itself, so that Enter or an arrow acts on what
    // the ring surrounds.
    EXPECT_TRUE(engine::FindUiHandler(&Obj(name)) == &Obj(name)) << name << " is no button, slider or field";
  }

  // A volume: Left and Right move it, a tenth of its range a press.
  std::string sliderName;
  for (const std::string& name : order) {
    if (Obj(name).Get<engine::Slider>()) sliderName = name;
  }
  // The search below has no limit. It ends because the name came from the Tab cycle; an empty name
  // would never match.
  ASSERT_FALSE(sliderName.empty());
  while (Ring() != sliderName) Key(SDLK_TAB);
  auto& slider = *Obj(sliderName).Get<engine::Slider>();
  // From 0.5 one Left gives 0.4, then two Rights give 0.6. The tolerance absorbs float rounding.
  slider.SetValue(0.5f);
  Key(SDLK_LEFT);
  EXPECT_NEAR(slider.value(), 0.4f, 1e-4f);
  Key(SDLK_RIGHT);
  Key(SDLK_RIGHT);
  EXPECT_NEAR(slider.value(), 0.6f, 1e-4f);

  while (Ring() != "SettingsDone") Key(SDLK_TAB);
  Key(SDLK_KP_ENTER);
  EXPECT_FALSE(Shown("SettingsPanel")) << "Enter pressed the focused Done";
}

TEST_F(MenuKeyboardTest, TheArrowsWalkTheBottomRowAndTheGamepadPressesAndCloses) {
  LoadMenu();
  Key(SDLK_DOWN);
  EXPECT_EQ(Ring(), "<none>") << "Down is the duck key: it gives no first focus";
  Key(SDLK_RIGHT);
  EXPECT_EQ(Ring(), "PlayButton") << "the first arrow lands on the default";
  // Now that something has focus, Down moves it. The limit keeps the test from depending on how
  // many stops lie between Play and the bottom row.
  for (int i = 0; i < 6 && Ring() != "ShopButton"; ++i) Key(SDLK_DOWN);
  ASSERT_EQ(Ring(), "ShopButton");
  Key(SDLK_RIGHT);
  EXPECT_EQ(Ring(), "SettingsButton");
  Key(SDLK_RIGHT);
  EXPECT_EQ(Ring(), "LeaderboardButton");
  Key(SDLK_LEFT);
  EXPECT_EQ(Ring(), "SettingsButton");

  // Relies on the focus having been left on SettingsButton just above.
  Pad(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(Shown("SettingsPanel")) << "A presses the focused button";
  Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_NE(Ring(), "<none>") << "the D-pad moves the focus inside the window";
  Pad(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(Shown("SettingsPanel")) << "B closes it";
  Step();
  // The focus does not return to SettingsButton, which the next step needs: Enter would otherwise
  // open the settings again.
  EXPECT_EQ(Ring(), "<none>") << "the title screen's focus starts afresh";

  Key(SDLK_RETURN);
  // The scene change may still be waiting or already done after one frame, so both count.
  EXPECT_TRUE(scenes().loadPending() || scenes().currentSceneName() != "MainMenu") << "Enter with no focus plays";
}

TEST_F(MenuKeyboardTest, ACopiedCodePastesIntoTheFocusedFieldCutToItsLimitAndCleaned) {
  LoadMenu();
  Open("SettingsButton");
  Open("BackupButton");
  Open("OpenImportButton");
  engine::TextInput& user = Field("ImportUsernameField");
  engine::TextInput& code = Field("ImportCodeField");
  ASSERT_TRUE(user.focused()) << "the first field of the import";

  ctx().platform->SetClipboardText("Whiskers2024\n");
  Key(SDLK_v, KMOD_LCTRL);
  EXPECT_EQ(user.text(), "Whiskers2024") << "the line break is dropped";
  Key(SDLK_TAB);
  ASSERT_TRUE(code.focused());
  ctx().platform->SetClipboardText("Ab3dEf7hJk2M");
  Key(SDLK_INSERT, KMOD_LSHIFT);
  EXPECT_EQ(code.text(), "Ab3dEf7hJk2M") << "a code copied on one device pastes on the other";
  // Twelve characters are there and twelve more are pasted. Of those 24 the field keeps 16, so
  // just "Ab3d" of the second copy fits.
  Key(SDLK_INSERT, KMOD_LSHIFT);
  EXPECT_EQ(code.text(), "Ab3dEf7hJk2MAb3d") << "cut to the field's 16";
  EXPECT_EQ(user.text(), "Whiskers2024") << "only the focused field pastes";

  // Select all, then the paste replaces; Ctrl+Backspace takes a word.
  Key(SDLK_a, KMOD_LCTRL);
  EXPECT_TRUE(code.allSelected());
  // The unshowable character is dropped and the 13 left fit the limit. The old text had filled the
  // field, so this result also proves the selection was replaced.
  ctx().platform->SetClipboardText("\xE7\x8C\xAB" "Zx9 kitty cat");  // 猫: not in the font
  Key(SDLK_v, KMOD_RCTRL);
  EXPECT_EQ(code.text(), "Zx9 kitty cat");
  // Takes "cat" first, then "kitty" with the space after it, leaving the space before the word.
  Key(SDLK_BACKSPACE, KMOD_LCTRL);
  EXPECT_EQ(code.text(), "Zx9 kitty ");
  Key(SDLK_BACKSPACE, KMOD_LCTRL);
  EXPECT_EQ(code.text(), "Zx9 ");
  Key(SDLK_a, KMOD_LCTRL);
  Key(SDLK_BACKSPACE);
  EXPECT_EQ(code.text(), "");
}

// Characters the UI font has no glyph for would show as empty boxes: a
// field refuses them as they are typed, and keeps the ones it can show.
TEST_F(MenuKeyboardTest, AFieldRefusesCharactersItsFontCannotShow) {
  LoadMenu();
  Open("EnterCodeButton");
  engine::TextInput& code = Field("EnterCodeInputField");
  ASSERT_TRUE(code.focused());
  Type("\xE7\x8C\xAB\xE5\x92\xAA");  // 猫咪
  EXPECT_EQ(code.text(), "");
  // The literal is split because b is a hex digit and would be read as part of the escape. The
  // refused character drops out alone, and the two-byte é stays.
  Type("A\xE7\x8C\xAB" "b\xC3\xA9");  // A猫bé
  EXPECT_EQ(code.text(), "Ab\xC3\xA9");
}

}  // namespace

namespace {

// The windows with the keys' focus on them, for looking at: set
// LUNADRIFT_SCREENSHOT_DIR to a folder and run
//   LUNADRIFT_SCREENSHOT_DIR=/tmp/shots build/dev/tests/lunadrift-tests --gtest_filter='MenuKeyboardScreens*'
class MenuKeyboardScreens : public MenuKeyboardTest {
 protected:
  // Draws frames just for the picture and switches drawing off again, so the steps between
  // pictures stay cheap. dir_ must be set before the first call.
  void Shot(const std::string& name) {
    app().SetRenderEveryFrame(true);
    Step(2);  // the caret shows in the first half second after focusing
    const std::filesystem::path path = std::filesystem::path(dir_) / ("keys-" + name + ".png");
    EXPECT_TRUE(app().renderer().SaveScreenshot(path.string())) << path;
    app().SetRenderEveryFrame(false);
  }
  // Presses nothing if the focus is already there, and gives up after 20 Tabs.
  void TabTo(const std::string& name) {
    for (int i = 0; i < 20 && Ring() != name; ++i) Key(SDLK_TAB);
    ASSERT_EQ(Ring(), name);
  }
  std::string dir_;
};

// One test for all pictures: without the variable it costs next to nothing.
TEST_F(MenuKeyboardScreens, EachWindowWithTheKeysFocus) {
  const char* dir = std::getenv("LUNADRIFT_SCREENSHOT_DIR");
  // An empty variable is treated like an unset one, and the skip returns before the menu is
  // loaded.
  if (!dir || !*dir) GTEST_SKIP() << "set LUNADRIFT_SCREENSHOT_DIR to save the pictures";
  dir_ = dir;
  LoadMenu(/*agreeToTerms=*/false);
  TabTo("AgreeButton");
  Shot("terms-agree-focused");
  Key(SDLK_RETURN);
  Step();
  Key(SDLK_RIGHT);
  for (int i = 0; i < 6 && Ring() != "SettingsButton"; ++i) Key(SDLK_DOWN);
  Key(SDLK_RIGHT);
  Shot("home-bottom-row");
  Key(SDLK_RETURN);
  TabTo("MusicSlider");
  Shot("settings-slider");
  TabTo("BackupButton");
  Shot("settings-backup");
  Key(SDLK_RETURN);
  TabTo("ExportButton");
  Shot("backup-export");
  // Both are hidden from code, so the next window opens over the title screen whichever of them
  // was still up.
  Obj("BackupPanel").SetActive(false);
  Obj("SettingsPanel").SetActive(false);
  Step();

  Open("EnterCodeButton");
  Shot("code-caret");
  Type("Ab3dEf");
  // The button is focused for the picture but not pressed, so the half-typed code is not sent.
  TabTo("RedeemButton");
  Shot("code-redeem");
  Key(SDLK_ESCAPE);

  Obj("ImportPanel").SetActive(true);
  Step();
  // The window's first field already has the focus, so the name goes there. Tab then moves to the
  // code field for the paste, and selecting all puts the highlight in the picture.
  Type("Whiskers");
  Key(SDLK_TAB);
  ctx().platform->SetClipboardText("Zx9kQ2mN7pR4");
  Key(SDLK_v, KMOD_LCTRL);
  Key(SDLK_a, KMOD_LCTRL);
  Shot("import-pasted-selected");
  Key(SDLK_ESCAPE);

  Obj("UsernamePanel").SetActive(true);
  Step();
  Type("Marmalade");
  Shot("username-caret");
  Key(SDLK_ESCAPE);

  Obj("LeaderboardPanel").SetActive(true);
  Step();
  Key(SDLK_TAB);
  Shot("leaderboard-focused");
  Key(SDLK_ESCAPE);

  Open("ShopButton");
  Key(SDLK_TAB);
  Key(SDLK_TAB);
  Shot("shop-focused");
  Key(SDLK_ESCAPE);
  Step();
  Shot("home-after-shop");

  // The end of a run: the end panel, and the username window over it.
  Load("MainScene");
  // The scene runs a frame before its controller is used. Ending the run by a direct call brings
  // up the end panel without playing.
  Step();
  game::GameController::instance->GameEnd();
  Step();
  Key(SDLK_TAB);
  Shot("end-panel-focused");
  // The button may be absent from the end panel, in which case the last picture is left out and
  // the test still passes.
  if (Shown("NoUserButton")) {
    Open("NoUserButton");
    Type("Marmalade");
    Shot("end-username-caret");
  }
}

}  // namespace
