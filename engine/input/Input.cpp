#include "engine/input/Input.h"

#include <SDL.h>

namespace engine {

void Input::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_TEXTINPUT:
      pendingText_ += event.text.text;
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_BACKSPACE) ++pendingBackspaces_;
      if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) pendingSubmit_ = true;
      break;
    default:
      break;
  }
}

void Input::BeginFrame(Rect /*viewport*/) { TakeTextSnapshot(); }

void Input::TakeTextSnapshot() {
  // Events arrive before the frame's snapshot, so they are gathered apart and
  // moved here; clearing in BeginFrame alone would drop them.
  textTyped_ = std::move(pendingText_);
  pendingText_.clear();
  backspaces_ = pendingBackspaces_;
  pendingBackspaces_ = 0;
  submitPressed_ = pendingSubmit_;
  pendingSubmit_ = false;
}

}  // namespace engine
