// Texts that name the player's input: the run's start hint and the
// tutorial's cards say tap and swipe on a touch screen, click and drag with
// a mouse, Space and Down on keys or a gamepad, following the last device
// pressed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "game/scenes/Scenes.h"
#include "game/tutorial/TutorialControls.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

namespace names = game::tutorialcontrols;

class InputHintTest : public menutest::MenuFixture {
 protected:
  void Feed(const SDL_Event& e) {
    app().input().HandleEvent(e);
    Step();
  }
  // Presses that say which device is in use and do nothing else here: the
  // right mouse button, a gamepad's B, and a finger.
  void RightClick() {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    Feed(e);
    e.type = SDL_MOUSEBUTTONUP;
    Feed(e);
  }
  void PadB() {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    Feed(e);
  }
  void FingerDownAndUp() {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 5;
    e.tfinger.x = e.tfinger.y = 0.5f;
    Feed(e);
    e.type = SDL_FINGERUP;
    Feed(e);
  }
};

TEST_F(InputHintTest, TheStartHintNamesTheDeviceLastPressed) {
  Load(game::scenes::kMainScene);
  Step(2);
  EXPECT_EQ(Text("StartText"), "Tap to start running!");
  RightClick();
  EXPECT_EQ(Text("StartText"), "Click to start running!");
  PadB();
  EXPECT_EQ(Text("StartText"), "Press Space to start running!");
}

TEST_F(InputHintTest, TheTutorialCardsFollowTheDeviceWhileShown) {
  Load(game::scenes::kTutorialScene);
  Step();
  Obj(names::kWelcomeCard).SetActive(false);
  Obj(names::kDuckCard).SetActive(true);
  Step();
  const std::string touch = Text(names::kDuckCard + std::string(" Body"));
  EXPECT_NE(touch.find("Swipe down"), std::string::npos) << touch;
  RightClick();
  const std::string mouse = Text(names::kDuckCard + std::string(" Body"));
  EXPECT_NE(mouse.find("Drag down"), std::string::npos) << mouse;
  EXPECT_EQ(mouse.find("finger"), std::string::npos) << mouse;
  PadB();
  EXPECT_NE(Text(names::kDuckCard + std::string(" Body")).find("Hold <b>Down</b>"), std::string::npos);

  // A card shown later starts with the device in use.
  Obj(names::kJumpCard).SetActive(true);
  Step();
  EXPECT_EQ(Text(names::kJumpCard + std::string(" Body")), "Press <b>Space</b> to jump over it.");
  FingerDownAndUp();
  EXPECT_EQ(Text(names::kJumpCard + std::string(" Body")), "<b>Tap</b> anywhere to jump over it.");
}

}  // namespace
