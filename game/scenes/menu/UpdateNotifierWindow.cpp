// The update notifier: shown by the version check when the installed game is
// older than the server's, with the way to the store and a way to close it.
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "game/online/IsUpdated.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/FitLabelHeight.h"

namespace game::scenes::menu {

void BuildUpdateNotifier(MenuBuild& m) {
  auto& updated = *m.data->Get<IsUpdated>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "UpdateNotifierWindow", MenuLayer::kUpdateNotifier, 1000);
  m.ui.Title(*w.box, "UpdateNotifierTitle", "Update available", 76.0f);
  engine::Label& body = m.ui.Body(*w.box, "UpdateNotifierBody",
                                  "A new version of Lunadrift is waiting in the store. Update to keep your scores "
                                  "and backups going up to the leaderboards.",
                                  40.0f);
  body.Object().Add<engine::LayoutElement>();
  body.Object().Add<FitLabelHeight>();
  engine::SceneObject& row = m.ui.Buttons(*w.box, "UpdateNotifierButtons");
  engine::SceneObject* window = w.overlay;
  kit::MarkCancel(m.ui.Button(row, "UpdateCloseButton", "Later", [window] { window->SetActive(false); },
                              {.kind = kit::ButtonKind::kSecondary, .size = {330, kit::kButtonHeight}}));
  m.ui.Button(row, "UpdateStoreButton", "Update",
              [window, &updated] {
                updated.OpenGamePlayStore();
                window->SetActive(false);
              },
              {.size = {330, kit::kButtonHeight}, .confirm = true});
  updated.updateNotifierWindow = w.overlay;
}

}  // namespace game::scenes::menu
