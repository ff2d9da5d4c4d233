// The way out of the tutorial: from the menu's "How to play" a close button
// and Escape go back to the menu, also after starting over; a first-time
// player sent there at launch keeps the guided flow.
#include <gtest/gtest.h>

#include <SDL.h>

#include "game/Config.h"
#include "game/scenes/Scenes.h"
#include "game/tutorial/TutorialControls.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

namespace names = game::tutorialcontrols;
using game::scenes::kMainMenu;
using game::scenes::kTutorialScene;

class TutorialExitTest : public menutest::MenuFixture {
 protected:
  std::string Current() { return scenes().currentSceneName(); }
  void PressEscape() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    app().input().HandleEvent(e);
    Step();
  }
  void OpenFromTheMenu() {
    LoadMenu();
    Tap("TutorialButton");
    Step();
    ASSERT_EQ(Current(), kTutorialScene);
  }
};

TEST_F(TutorialExitTest, AFirstTimePlayerFromTheLaunchSceneKeepsTheGuidedFlow) {
  Load(game::scenes::kLaunch);
  ASSERT_TRUE(StepUntil([this] { return Current() == kTutorialScene; }, 10));
  Step();
  EXPECT_FALSE(Shown(names::kExit));
  PressEscape();
  Step();
  EXPECT_EQ(Current(), kTutorialScene);
  EXPECT_TRUE(Shown(names::kWelcomeCard));
}

TEST_F(TutorialExitTest, FromTheMenuTheCloseButtonReturnsThereAtAnyStep) {
  OpenFromTheMenu();
  ASSERT_TRUE(Shown(names::kExit));
  Tap(names::kWelcomeNext);
  Tap(names::kExit);
  Step();
  EXPECT_EQ(Current(), kMainMenu);
}

TEST_F(TutorialExitTest, FromTheMenuEscapeReturnsThereAlsoAfterStartingOver) {
  OpenFromTheMenu();
  Tap(names::kStartOver);
  Step();
  ASSERT_EQ(Current(), kTutorialScene);
  EXPECT_TRUE(Shown(names::kExit)) << "starting over keeps the way out";
  PressEscape();
  Step();
  EXPECT_EQ(Current(), kMainMenu);
}

}  // namespace
