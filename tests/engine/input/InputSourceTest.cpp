// Which device the player pressed last: every press kind, the events that
// must not count, and the initial guess that only holds until a press.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/Input.h"

namespace {

using engine::Input;
using engine::InputSource;

constexpr engine::Rect kView{0, 0, 1280, 720};

// Zeroing the whole union first matters: fields a test leaves alone, such as the device id or the
// repeat count, then read as 0.
SDL_Event Event(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// A nonzero repeat marks the event as sent by a held key and not by a new press.
SDL_Event KeyDown(SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e = Event(SDL_KEYDOWN);
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// The default id 0 stands for a real mouse; SDL_TOUCH_MOUSEID marks the events SDL makes up from a
// touch.
SDL_Event MouseDown(Uint32 which = 0) {
  SDL_Event e = Event(SDL_MOUSEBUTTONDOWN);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  return e;
}

SDL_Event FingerDown() {
  SDL_Event e = Event(SDL_FINGERDOWN);
  e.tfinger.touchId = 3;
  e.tfinger.x = e.tfinger.y = 0.5f;
  return e;
}

// SDL's vertical stick axis grows downwards, up to 32767, so 30000 is a nearly full push down and
// 2000 a small drift around the centre.
SDL_Event StickDown(Sint16 value) {
  SDL_Event e = Event(SDL_CONTROLLERAXISMOTION);
  e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  e.caxis.value = value;
  return e;
}

// Feeds one event after a press of `before`, then reads the source a frame later.
InputSource After(InputSource before, const SDL_Event& e) {
  // A new Input for each case keeps the source of one row from leaking into the next.
  Input input;
  if (before == InputSource::kMouse) input.HandleEvent(MouseDown());
  if (before == InputSource::kKeyboard) input.HandleEvent(KeyDown(SDLK_SPACE));
  if (before == InputSource::kTouch) input.HandleEvent(FingerDown());
  input.BeginFrame(kView);
  // Confirms the starting device first; otherwise a row that expects no change could pass for the
  // wrong reason.
  EXPECT_EQ(input.lastSource(), before);
  input.HandleEvent(e);
  input.BeginFrame(kView);
  return input.lastSource();
}

TEST(InputSourceTest, EachKindOfPressNamesItsDevice) {
  // In the rows that count as a press, before and after differ, so an ignored event fails. In the
  // rows that must not count, the event comes from another device than before, so a wrongly
  // counted one fails. Gamepad input is expected to report kKeyboard.
  struct Case {
    const char* what;
    InputSource before;
    SDL_Event event;
    InputSource after;
  } cases[] = {
      {"finger down", InputSource::kMouse, FingerDown(), InputSource::kTouch},
      {"left mouse button", InputSource::kTouch, MouseDown(), InputSource::kMouse},
      {"Space", InputSource::kMouse, KeyDown(SDLK_SPACE), InputSource::kKeyboard},
      {"Down", InputSource::kTouch, KeyDown(SDLK_DOWN), InputSource::kKeyboard},
      {"Escape", InputSource::kMouse, KeyDown(SDLK_ESCAPE), InputSource::kKeyboard},
      {"gamepad button", InputSource::kTouch, Event(SDL_CONTROLLERBUTTONDOWN), InputSource::kKeyboard},
      {"stick pushed down", InputSource::kMouse, StickDown(30000), InputSource::kKeyboard},
      // Not presses of a device the player plays with:
      {"mouse made up from a touch", InputSource::kKeyboard, MouseDown(SDL_TOUCH_MOUSEID), InputSource::kKeyboard},
      {"mouse motion", InputSource::kKeyboard, Event(SDL_MOUSEMOTION), InputSource::kKeyboard},
      {"key repeat", InputSource::kMouse, KeyDown(SDLK_SPACE, 1), InputSource::kMouse},
      {"a letter key", InputSource::kMouse, KeyDown(SDLK_a), InputSource::kMouse},
      {"stick at rest", InputSource::kTouch, StickDown(2000), InputSource::kTouch},
  };
  for (const Case& c : cases) EXPECT_EQ(After(c.before, c.event), c.after) << c.what;
}

TEST(InputSourceTest, TheSourceChangesAtTheNextFrameAndTypingDoesNotCount) {
  Input input;
  input.HandleEvent(MouseDown());
  EXPECT_EQ(input.lastSource(), InputSource::kTouch) << "events only queue until the frame begins";
  input.BeginFrame(kView);
  EXPECT_EQ(input.lastSource(), InputSource::kMouse);

  // The same Space press that names the keyboard in the table above must leave the source alone
  // while text input is active.
  input.StartTextInput();
  input.HandleEvent(KeyDown(SDLK_SPACE));
  input.BeginFrame(kView);
  EXPECT_EQ(input.lastSource(), InputSource::kMouse) << "a blank typed into a name is not the keyboard's jump";
  input.StopTextInput();

  // Text input has been stopped by now, so only the scripted origin of this touch can keep the
  // source at kMouse.
  input.PressFinger(0, {100, 100});
  input.BeginFrame(kView);
  EXPECT_EQ(input.lastSource(), InputSource::kMouse) << "scripted touches are no device";
}

TEST(InputSourceTest, TheInitialSourceHoldsOnlyUntilThePlayerPresses) {
  Input input;
  EXPECT_EQ(input.lastSource(), InputSource::kTouch);
  input.SetInitialSource(InputSource::kMouse);
  EXPECT_EQ(input.lastSource(), InputSource::kMouse);
  // The press must pass through BeginFrame before the second SetInitialSource, because a queued
  // event has not changed the source yet. After that the later guess of kTouch is ignored.
  input.HandleEvent(KeyDown(SDLK_UP));
  input.BeginFrame(kView);
  input.SetInitialSource(InputSource::kTouch);
  EXPECT_EQ(input.lastSource(), InputSource::kKeyboard);
}

}  // namespace
