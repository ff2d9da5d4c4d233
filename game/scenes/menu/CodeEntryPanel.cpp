// Treat codes: the "Enter code" button under the fish-treat counter (shown
// when the menu starts), the window a code is typed into, and its result
// window, where a grant shows with the fish-treat icon.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/TextInput.h"
#include "game/online/DataImport_CollectiblesCode.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/LoadUIElements.h"
#include "game/ui/CoverWhileShown.h"

namespace game::scenes::menu {
namespace {

// A leaf-green pill with the gift icon beside its caption, under the video
// button of the treat corner.
engine::Button& CodeButton(MenuBuild& m, engine::SceneObject& corner, engine::SceneObject& panel) {
  auto& pill = kit::Pill(corner, "EnterCodeButton", {360, 96}, {}, kit::kLeaf);
  auto& button = pill.Add<engine::Button>();
  auto& row = pill.Add<engine::HorizontalLayoutGroup>();
  row.spacing = 14;
  row.childAlignment = engine::ChildAlignment::kMiddleCenter;
  kit::Picture(pill, "EnterCodeIcon", "IconGift", {64, 64});
  auto& caption = kit::Text(pill, "EnterCodeLabel", "Enter code", 38.0f, {240, 96});
  caption.bold = true;
  caption.color = kit::kCream;
  engine::SceneObject* shown = &panel;
  button.AddListener([shown] { shown->SetActive(true); });
  pill.SetActive(false);  // LoadUIElements shows it when the menu starts
  return m.ui.WithSound(button);
}

}  // namespace

void BuildCodeEntryPanel(MenuBuild& m) {
  auto& codes = *m.data->Get<DataImport_CollectiblesCode>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "EnterCodePanel", MenuLayer::kCodeEntry, 1080);
  engine::SceneObject* panel = w.overlay;
  m.ui.CloseButton(*w.box, "EnterCodeClose", [panel] { panel->SetActive(false); });
  m.ui.Title(*w.box, "EnterCodeTitle", "Treat code", 84.0f);
  m.ui.Body(*w.box, "EnterCodeBody", "Got a code for fish treats? Enter it here.", 40.0f);
  codes.codeInputField = m.ui.MakeInputRow(*w.box, "EnterCodeInput", "12 letters and digits", 16, "Code").input;
  engine::SceneObject& row = m.ui.Buttons(*w.box, "EnterCodeButtons");
  engine::Button& redeem = kit::MarkDefault(m.ui.Button(row, "RedeemButton", "Redeem", nullptr, {.confirm = true}));

  const kit::ResultWindow r = m.ui.MakeResultWindow(*panel, "EnterCodeResult", MenuLayer::kCodeEntry, "Great!");
  codes.resultHeader = r.header;
  codes.resultText = r.body;
  codes.downloadOkayButton = &r.ok->Object();
  codes.downloadSuccessOkayButton = &r.success->Object();
  engine::SceneObject* result = r.window.overlay;
  CoverWhileShown::Between(*result, *w.box);
  r.success->AddListener([panel, result, &codes] {
    result->SetActive(false);
    panel->SetActive(false);
    codes.codeInputField->SetText("");
  });
  redeem.AddListener([result, &codes] {
    result->SetActive(true);
    codes.RunDownloadCollectibles();
  });

  engine::SceneObject* corner = m.home ? m.home->FindChild("TreatCorner") : nullptr;
  if (!corner) return;
  engine::Button& open = CodeButton(m, *corner, *panel);
  m.data->Get<LoadUIElements>()->enterCodeButton = &open.Object();
}

}  // namespace game::scenes::menu
