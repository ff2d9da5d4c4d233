// The run's heads-up display: score and treats top left, the pause button top
// right, and the start hint that names the player's input.
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/run/GameController.h"
#include "game/scenes/run/RunPanels.h"
#include "game/ui/InputHint.h"

namespace game::scenes::run {

void BuildHud(RunBuild& r) {
  GameController& gc = *r.gc;
  engine::SceneObject& ui = *r.canvas;
  engine::Label& hud = kit::Text(ui, "ScoreText", "Score: 0\n<sprite=0> 0", 54.0f, {620, 160}, {40, -30}, {0, 1});
  hud.align = engine::HorizontalAlign::kLeft;
  hud.bold = true;
  kit::SetLayer(hud.Object(), RunLayer::kHud);

  engine::Label& hint = kit::Text(ui, "StartText", "", 72.0f, {1400, 160}, {0, 120});
  hint.bold = true;
  InputHint::On(hint, "Tap to start running!", "Click to start running!", "Press Space to start running!");
  kit::SetLayer(hint.Object(), RunLayer::kHud);

  auto& menuButton = kit::IconButton(ui, "MenuButton", "IconPause", 130.0f, {-40, -30}, nullptr, {1, 1});
  kit::SetLayer(menuButton.Object(), RunLayer::kHud);

  gc.startText = &hint.Object();
  gc.menuButton = &menuButton.Object();
  gc.scoreCollectiblesTextObj = &hud.Object();
}

}  // namespace game::scenes::run
