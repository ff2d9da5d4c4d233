// "MainScene"'s heads-up canvas, one builder file a panel: the score and the
// start hint with the pause button, the pause menu, the continuation offer
// and the end panel. They are made of the menu's panel kit; the run
// controller's and the continuation's fields are wired by the builders.
#pragma once

#include "game/scenes/menu/PanelKit.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace game {
class GameController;
class LoadScene;
}  // namespace game

namespace game::scenes::run {

// The canvas's drawing layers, back to front.
enum class RunLayer {
  kHud,
  kOffer,
  kEnd,
  kTerms,            // before the first username, opened from the end panel
  kUsername,         // opened from the end panel
  kUsernameResults,  // over the username panel
  kPause,
};

// The end panel's pieces that the online lines go among (BuildEndPanel
// fills them; each line is placed right after the piece it belongs to).
struct EndPanelParts {
  engine::SceneObject* box = nullptr;         // the cream box the results stack in
  engine::SceneObject* finalScore = nullptr;  // the run's score
  engine::SceneObject* bestScore = nullptr;   // the best score
  engine::SceneObject* alert = nullptr;       // why the run ended after a missed video
};

struct RunBuild {
  engine::Scene* scene = nullptr;
  engine::SceneObject* canvas = nullptr;
  GameController* gc = nullptr;
  LoadScene* loader = nullptr;
  int menuIndex = 0;  // build index of "MainMenu"
  kit::PanelKit ui;
  EndPanelParts end;
};

// The score, the start hint and the pause button.
void BuildHud(RunBuild& r);
// The pause menu (needs the HUD's start hint).
void BuildPausePanel(RunBuild& r);
// The continuation offer: results so far, the watch button and the time left.
void BuildOfferPanel(RunBuild& r);
// The end panel: results, why the run ended after a missed video, and the
// way on (again, or the menu).
void BuildEndPanel(RunBuild& r);
// The end panel's online lines (after BuildEndPanel, with the run
// controller's player-data object set): the two ranks, the upload error box,
// the upload-high-score and no-username buttons, and the username windows.
void BuildEndPanelOnline(RunBuild& r);

}  // namespace game::scenes::run
