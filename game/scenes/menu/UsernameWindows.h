// The username panel and its results window, on whichever canvas needs them:
// the main menu (opened from the leaderboard) and the run's end panel
// (opened by its no-username button). The panel holds the title, the line
// under it, the name field and Submit; the results window shows the outcome
// with one of CreateUserName's three buttons.
#pragma once

#include <functional>
#include <type_traits>

#include "game/scenes/menu/PanelKit.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace game {
class CreateUserName;
}

namespace game::scenes::menu {

struct UsernameWindows {
  engine::SceneObject* panel = nullptr;    // "UsernamePanel"
  engine::SceneObject* results = nullptr;  // "UsernameResults"
  // Close both windows when pressed; a scene adds what follows (a refreshed
  // leaderboard, the run's scores uploaded).
  engine::Button* created = nullptr;  // CreateUserName.successOkayButton
  engine::Button* changed = nullptr;  // CreateUserName.changeSuccessOkayButton
  // Opens the panel to create (false) or to change (true) the name.
  std::function<void(bool change)> open;
};

inline constexpr float kUsernameWindowWidth = 1080.0f;

// Fills the two hidden windows (the panel and, drawn above it, the results
// window) and wires `names`.
UsernameWindows FillUsernameWindows(const kit::PanelKit& ui, const kit::Window& panel, const kit::Window& results,
                                    CreateUserName& names);

// Builds both windows as children of `canvas` at the scene's drawing layers
// given (the results window's above the panel's) and wires `names`.
template <class Layer>
  requires std::is_enum_v<Layer>
UsernameWindows BuildUsernameWindows(const kit::PanelKit& ui, engine::SceneObject& canvas, Layer panelLayer,
                                     Layer resultsLayer, CreateUserName& names) {
  return FillUsernameWindows(ui, ui.MakeWindow(canvas, "UsernamePanel", panelLayer, kUsernameWindowWidth),
                             ui.MakeWindow(canvas, "UsernameResults", resultsLayer, kUsernameWindowWidth), names);
}

}  // namespace game::scenes::menu
