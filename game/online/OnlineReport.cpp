/*
 * Gathers what the online components of the current scene display and puts it into the report
 * under "online". ReportOnline looks each component up by type and leaves out the keys of those
 * the scene lacks, so which keys are present depends on the scene. The helpers turn scene objects
 * into shown-or-not flags and labels into text. Text tied to a hidden panel becomes null, because
 * a label keeps its old text while hidden.
 */
#include "game/online/OnlineReport.h"

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Label.h"
#include "game/data/DataController.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/HighScoreUploader.h"
#include "game/online/IsUpdated.h"
#include "game/ui/LoadUIElements.h"

namespace game {
namespace {

// An unset field counts as hidden, so callers pass scene pointers unchecked.
bool Shown(const engine::SceneObject* o) { return o && o->activeInHierarchy(); }

// Null means the scene has no such label; a label that exists but is blank gives "".
nlohmann::json TextOf(const engine::Label* label) {
  return label ? nlohmann::json(label->text) : nlohmann::json(nullptr);
}

nlohmann::json EndPanel(const HighScoreUploader& up) {
  return {
      {"finalScoreRank", Shown(up.finalScoreLeaderboardObj) ? TextOf(up.finalScoreLeaderboardText) : nullptr},
      {"highScoreRank", Shown(up.highScoreLeaderboardObj) ? TextOf(up.highScoreLeaderboardText) : nullptr},
      {"connectionError", Shown(up.connectionErrorPanel) ? TextOf(up.connectionErrorText) : nullptr},
      {"tryAgainButton", Shown(up.connectionTryAgainButton)},
      {"uploadHighScoreButton", Shown(up.uploadHighScoreButton)},
      {"noUserButton", Shown(up.noUserButton)},
  };
}

// Column texts are read without a visibility test of their own, so call this only while the screen
// is shown.
nlohmann::json Leaderboard(const HighScoreDownloader& board) {
  return {
      {"rankStart", board.leaderboardRankStart},
      {"rank", TextOf(board.leaderboardRankText)},
      {"username", TextOf(board.leaderboardUsernameText)},
      {"score", TextOf(board.leaderboardScoreText)},
      {"total", TextOf(board.leaderboardTotalScoresText)},
      {"status", Shown(board.userStatsPanel) ? TextOf(board.userStatusText) : nullptr},
      {"nextButton", Shown(board.nextButton)},
      {"prevButton", Shown(board.prevButton)},
      {"pageTryAgainButton", Shown(board.pageTryAgainButton)},
      {"tryAgainButton", Shown(board.tryAgainButton)},
      {"changeUserButton", Shown(board.changeUserButton)},
      {"noUserButton", Shown(board.noUserButton)},
  };
}

}  // namespace

void ReportOnline(engine::App& app, nlohmann::json& report) {
  engine::Scene* scene = app.scenes().current();
  // Without a scene the report stays untouched.
  if (!scene) return;
  nlohmann::json online = nlohmann::json::object();
  if (const auto* up = scene->FindComponent<HighScoreUploader>(); up && up->finalScoreLeaderboardObj) {
    online["endPanel"] = EndPanel(*up);
  }
  if (const auto* ui = scene->FindComponent<LoadUIElements>()) online["connectionStatus"] = TextOf(ui->internetResults);
  if (const auto* data = scene->FindComponent<DataController>()) {
    online["userName"] = data->GetUserName();
    online["isUpdated"] = data->GetIsUpdated();
  }
  if (const auto* updated = scene->FindComponent<IsUpdated>()) {
    online["updateNotifier"] = Shown(updated->updateNotifierWindow);
  }
  if (const auto* board = scene->FindComponent<HighScoreDownloader>(); board && board->userStatsPanel) {
    // The screen's own overlay: the panel holding the columns.
    const engine::SceneObject* screen = board->leaderboardUsernameText
                                            ? &board->leaderboardUsernameText->Object()
                                            : nullptr;
    // Written for a closed board too: false here, and then no "leaderboard" key.
    online["leaderboardOpen"] = Shown(screen);
    if (Shown(screen)) online["leaderboard"] = Leaderboard(*board);
  }
  // The key is added only when some component was found.
  if (!online.empty()) report["online"] = std::move(online);
}

}  // namespace game
