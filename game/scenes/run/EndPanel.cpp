// The end panel: "New best!" (with the rosette on the box's corner), the
// score, the best score and the treats of the run, why the run ended after a
// missed video, then play again or back to the menu. Lines that come and go
// (the new best, the reason) move the others instead of leaving gaps.
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/run/GameController.h"
#include "game/scenes/run/RunPanels.h"
#include "game/ui/LoadScene.h"

namespace game::scenes::run {

void BuildEndPanel(RunBuild& r) {
  GameController& gc = *r.gc;
  const kit::Window w = r.ui.MakeWindow(*r.canvas, "EndPanel", RunLayer::kEnd, 1000);
  engine::SceneObject& box = *w.box;
  r.ui.Title(box, "EndTitle", "Nap time!", 88.0f);
  auto& newBest = r.ui.Title(box, "NewBestText", "New best!", 50.0f);
  newBest.color = kit::kTerracotta;
  auto& finalScore = r.ui.Title(box, "FinalScoreText", "", 64.0f);
  auto& bestScore = r.ui.Body(box, "BestScoreText", "", 50.0f);
  auto& treats = r.ui.Body(box, "EndCollectiblesText", "", 56.0f);
  // Why the run ended after a failed or skipped video (the run continuation
  // shows it); up to three lines.
  auto& alert = r.ui.Body(box, "AlertText", "", 34.0f, 3);
  alert.color = kit::kTerracotta;
  alert.Object().SetActive(false);

  // The rosette pinned over the box's top-left corner.
  auto& badge = kit::Picture(box, "HighScoreImage", "NewBestBadge", {190, 190}, {-35, 35}, {0, 1});
  badge.Object().Add<engine::LayoutElement>().ignoreLayout = true;

  engine::SceneObject& row = r.ui.Buttons(box, "EndButtons");
  const kit::ButtonStyle half{.size = {430, 130}};
  r.ui.Button(row, "PlayAgainButton", "Play again", [&gc] { gc.RestartGame(); }, half);
  LoadScene* loader = r.loader;
  const int menuIndex = r.menuIndex;
  r.ui.Button(row, "MenuButtonEnd", "Menu",
              [&gc, loader, menuIndex] {
                // The run has already been recorded by the end of the run.
                if (!gc.gameOver) gc.GameEndChangeScene();
                loader->LoadByIndex(menuIndex);
              },
              {.kind = kit::ButtonKind::kWarning, .size = {430, 130}});

  r.end = {&box, &finalScore.Object(), &bestScore.Object(), &alert.Object()};
  gc.endPanel = w.overlay;
  gc.highScoreImage = &badge.Object();
  gc.placeholderHighScoreImage = &newBest.Object();
  gc.endCollectiblesTextObj = &treats.Object();
  gc.finalScoreTextObj = &finalScore.Object();
  gc.bestScoreTextObj = &bestScore.Object();
}

}  // namespace game::scenes::run
