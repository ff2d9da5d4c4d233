// Import: the username and download code of an export made on another
// device, the question asked before the progress here is overwritten, and the
// result window. Reached from the backup panel; a successful import leads
// back to the title screen.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextInput.h"
#include "game/online/DataImport.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/CoverWhileShown.h"

namespace game::scenes::menu {
namespace {

// The question, over the import panel.
engine::SceneObject& Confirmation(MenuBuild& m, engine::SceneObject& panel, DataImport& import,
                                  engine::SceneObject& result) {
  const kit::Window w = m.ui.MakeWindow(panel, "ImportConfirm", MenuLayer::kImport, 1240);
  m.ui.Title(*w.box, "ImportConfirmTitle", "Overwrite your progress?", 72.0f);
  // The longest question runs four lines.
  import.confirmImportDetails = &m.ui.Body(*w.box, "ImportConfirmText", "", 40.0f, 4);
  engine::SceneObject& row = m.ui.Buttons(*w.box, "ImportConfirmButtons");
  engine::SceneObject* confirm = w.overlay;
  kit::MarkCancel(m.ui.Button(row, "ImportConfirmCancel", "Cancel", [confirm] { confirm->SetActive(false); },
                              {.kind = kit::ButtonKind::kSecondary}));
  engine::SceneObject* shown = &result;
  m.ui.Button(row, "ImportConfirmContinue", "Continue", [confirm, shown, &import] {
    confirm->SetActive(false);
    shown->SetActive(true);
    import.RunImport();
  }, {.kind = kit::ButtonKind::kWarning, .confirm = true});
  return *w.overlay;
}

}  // namespace

void BuildImportPanel(MenuBuild& m) {
  auto& import = *m.data->Get<DataImport>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "ImportPanel", MenuLayer::kImport, 1240);
  engine::SceneObject* panel = w.overlay;
  m.importPanel = panel;
  m.ui.CloseButton(*w.box, "ImportClose", [panel] { panel->SetActive(false); });
  m.ui.Title(*w.box, "ImportTitle", "Import", 84.0f);
  m.ui.Body(*w.box, "ImportBody",
            "Bring your progress over from another device: enter\n"
            "the username and the download code you got when\n"
            "you exported it there.",
            40.0f);
  import.usernameInputField = m.ui.MakeInputRow(*w.box, "ImportUsername", "Username", 20, "Username").input;
  import.codeInputField =
      m.ui.MakeInputRow(*w.box, "ImportCode", "12 letters and digits", 16, "Download code (case sensitive)").input;
  engine::SceneObject& row = m.ui.Buttons(*w.box, "ImportButtons");
  engine::Button& ask = kit::MarkDefault(m.ui.Button(row, "ImportButton", "Import", nullptr));

  // The outcome, over the panel. The longest failure text runs five lines.
  const kit::ResultWindow r = m.ui.MakeResultWindow(*panel, "ImportResult", MenuLayer::kImport, "Done", 1240);
  r.body->Object().Get<engine::RectTransform>()->sizeDelta.y = kit::TextHeight("", 38.0f, 5);
  import.importResultHeader = r.header;
  import.importResultText = r.body;
  import.importOkayButton = &r.ok->Object();
  import.importSuccessOkayButton = &r.success->Object();
  // Done: the progress is here; back to the title screen with empty fields.
  engine::SceneObject* result = r.window.overlay;
  r.success->AddListener([panel, result, &import] {
    result->SetActive(false);
    panel->SetActive(false);
    import.usernameInputField->SetText("");
    import.codeInputField->SetText("");
  });

  engine::SceneObject& confirm = Confirmation(m, *panel, import, *r.window.overlay);
  CoverWhileShown::Between(confirm, *w.box);
  CoverWhileShown::Between(*r.window.overlay, *w.box);
  engine::SceneObject* question = &confirm;
  ask.AddListener([question, &import] {
    import.CheckImport();
    question->SetActive(true);
  });
}

}  // namespace game::scenes::menu
