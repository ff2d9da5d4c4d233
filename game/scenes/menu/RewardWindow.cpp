// The window the two rewarded-video buttons (the menu's and the shop's) tell
// their outcome in; in front of the shop.
#include "game/scenes/menu/MenuBuild.h"

namespace game::scenes::menu {

void BuildRewardWindow(MenuBuild& m) { m.reward = m.ui.MakeResultWindow(*m.canvas, "RewardWindow", MenuLayer::kRewardWindow); }

}  // namespace game::scenes::menu
