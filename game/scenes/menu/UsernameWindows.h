// The username panel and its results window, on whichever canvas needs them:
// the main menu (opened from the leaderboard) and the run's end panel
// (opened by its no-username button). The panel holds the title, the line
// under it, the name field and Submit; the results window shows the outcome
// with one of CreateUserName's three buttons.
#pragma once

#include <functional>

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

// Builds both windows as children of `canvas` at the drawing layers given
// (the results window's above the panel's) and wires `names`.
UsernameWindows BuildUsernameWindows(const kit::PanelKit& ui, engine::SceneObject& canvas, int panelLayer,
                                     int resultsLayer, CreateUserName& names);

}  // namespace game::scenes::menu
