#include "engine/input/Input.h"

namespace engine {

void Input::HandleEvent(const SDL_Event& /*event*/) {}

void Input::BeginFrame(Rect /*viewport*/) {}

}  // namespace engine
