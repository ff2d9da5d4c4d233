// SDL events as the keyboard and a gamepad send them, for feeding
// engine::Input::HandleEvent in scene tests.
#pragma once

#include <SDL.h>

#include <string>

#include "engine/input/Input.h"

namespace testsupport {

inline SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

inline SDL_Event PadEvent(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = button;
  return e;
}

// A key pressed and let go (both before the next frame).
inline void PressKey(engine::Input& input, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, sym, mod));
  input.HandleEvent(KeyEvent(SDL_KEYUP, sym, mod));
}

inline void PressPad(engine::Input& input, Uint8 button) {
  input.HandleEvent(PadEvent(SDL_CONTROLLERBUTTONDOWN, button));
  input.HandleEvent(PadEvent(SDL_CONTROLLERBUTTONUP, button));
}

// Text as SDL_TEXTINPUT brings it (at most 31 bytes an event).
inline void TypeText(engine::Input& input, const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text.c_str(), sizeof(e.text.text));
  input.HandleEvent(e);
}

}  // namespace testsupport
