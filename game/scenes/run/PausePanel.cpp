// The pause menu: resume, or leave for the main menu (the run so far is
// recorded as it is when it leaves).
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/run/GameController.h"
#include "game/scenes/run/RunPanels.h"
#include "game/ui/LoadScene.h"
#include "game/ui/OpenCloseMenu.h"

namespace game::scenes::run {

void BuildPausePanel(RunBuild& r) {
  GameController& gc = *r.gc;
  auto& menu = gc.Object().Add<OpenCloseMenu>();
  gc.menuButton->Get<engine::Button>()->AddListener([&menu] { menu.OpenMenuPanel(); });

  const kit::Window w = r.ui.MakeWindow(*r.canvas, "MenuPanel", RunLayer::kPause, 820);
  r.ui.Title(*w.box, "MenuTitle", "Paused", 84.0f);
  const kit::ButtonStyle wide{.size = {520, 130}};
  r.ui.Button(r.ui.Buttons(*w.box, "ResumeRow"), "ResumeButton", "Resume", [&menu] { menu.CloseMenuPanel(); }, wide);
  LoadScene* loader = r.loader;
  const int menuIndex = r.menuIndex;
  r.ui.Button(r.ui.Buttons(*w.box, "LeaveRow"), "LeaveButton", "Back to menu",
              [&gc, loader, menuIndex] {
                if (!gc.gameOver) gc.GameEndChangeScene();
                loader->LoadByIndex(menuIndex);
              },
              {.kind = kit::ButtonKind::kWarning, .size = {520, 130}});
  menu.menuPanel = w.overlay;
  menu.startText = gc.startText;
}

}  // namespace game::scenes::run
