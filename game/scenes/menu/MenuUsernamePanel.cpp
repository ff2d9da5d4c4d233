// The main menu's username windows, opened from the leaderboard: after a
// name is created or changed the leaderboard shows it (first page, status
// line).
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "game/online/CreateUserName.h"
#include "game/online/HighScoreDownloader.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/scenes/menu/UsernameWindows.h"

namespace game::scenes::menu {

void BuildUsernamePanel(MenuBuild& m) {
  auto& names = *m.data->Get<CreateUserName>();
  const UsernameWindows u =
      BuildUsernameWindows(m.ui, *m.canvas, MenuLayer::kUsername, MenuLayer::kUsernameResults, names);
  m.openUsername = u.open;
  m.usernameCreated = u.created;
  m.usernameChanged = u.changed;
}

}  // namespace game::scenes::menu
