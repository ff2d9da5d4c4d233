// The online side's fields of `--report`: what the player sees of it in the
// current scene. On the end panel: the two rank lines, the error box and the
// buttons shown; on the main menu: the connection status, the stored
// is-updated flag, whether the update notifier shows, and the leaderboard's
// visible state (its columns, total, page and status line).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {
class App;
}

namespace game {

void ReportOnline(engine::App& app, nlohmann::json& report);

}  // namespace game
