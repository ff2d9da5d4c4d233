// Backup: the export of the player's progress, reached from the settings
// window. The panel names the username an import will need; the export's
// result window tells the outcome and, on success, shows the download code
// large on character tiles with a Copy button. The panel also leads to the
// import panel.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/data/DataController.h"
#include "game/online/DataBackup_Manual.h"
#include "game/online/DownloadCodeCard.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/FitLabelHeight.h"
#include "game/ui/CoverWhileShown.h"

namespace game::scenes::menu {
namespace {

constexpr float kResultWidth = 1320.0f;
constexpr engine::Vec2 kTileSize{80, 104};
constexpr const char* kExportedText = "Your data has been uploaded.";

// The username the import will ask for, the code's twelve tiles in three
// groups of four, a legend of the tile colours, and the Copy button with its
// feedback line.
DownloadCodeCard& CodeCard(MenuBuild& m, engine::SceneObject& box, engine::Label*& userName) {
  engine::RectTransform& rt = engine::CreateUiObject(box, "DownloadCode");
  rt.sizeDelta = {0, 0};
  auto& stack = rt.Object().Add<engine::VerticalLayoutGroup>();
  stack.spacing = 18;
  stack.childAlignment = engine::ChildAlignment::kUpperCenter;
  stack.fitHeight = true;
  auto& card = rt.Object().Add<DownloadCodeCard>();
  card.capitalLook = {kit::kLeafDark, kit::kCream};
  card.smallLetterLook = {engine::Color::Hex(0xF6E7CC), kit::kInk};
  card.digitLook = {kit::kGold, kit::kInk};
  userName = &m.ui.Body(rt.Object(), "DownloadCodeUserName", "", 42.0f, 2);

  auto& groups = kit::Cluster<engine::HorizontalLayoutGroup>(rt.Object(), "DownloadCodeTiles", {0.5f, 0.5f}, {}, 36);
  groups.childAlignment = engine::ChildAlignment::kMiddleCenter;
  for (int g = 0; g < 3; ++g) {
    auto& group = kit::Cluster<engine::HorizontalLayoutGroup>(groups.Object(), "CodeGroup" + std::to_string(g),
                                                              {0.5f, 0.5f}, {}, 8);
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(g * 4 + i);
      engine::SceneObject& tile = kit::Panel(group.Object(), "CodeTile" + n, kTileSize, {}, kit::kCream, 14);
      engine::Label& character = kit::Text(tile, "CodeChar" + n, "", 64.0f, kTileSize);
      character.bold = true;
      character.align = engine::HorizontalAlign::kCenter;
      character.verticalAlign = engine::VerticalAlign::kMiddle;
      card.tiles.push_back({tile.Get<engine::Image>(), &character});
    }
  }
  kit::Text(rt.Object(), "DownloadCodeLegend",
            "<color=#4F8F3E><b>Green</b></color>: capital letter   <b>Cream</b>: small letter   "
            "<color=#B07A10><b>Gold</b></color>: digit",
            30.0f, {1200, 42});

  engine::SceneObject& copyRow = m.ui.Buttons(rt.Object(), "DownloadCodeCopyRow");
  m.ui.Button(copyRow, "DownloadCodeCopy", "Copy", [&card] { card.Copy(); },
              {.kind = kit::ButtonKind::kSecondary, .size = {260, 96}});
  card.copyStatus = &m.ui.Body(rt.Object(), "DownloadCodeCopied", "", 34.0f);
  rt.Object().SetActive(false);
  return card;
}

// The export's result window, over the backup panel.
void ExportResult(MenuBuild& m, engine::SceneObject& backup, const DataController& data, DataBackup_Manual& manual,
                  DownloadCodeCard*& card) {
  const kit::Window w = m.ui.MakeWindow(backup, "ExportResult", MenuLayer::kBackup, kResultWidth);
  manual.resultHeader = &m.ui.Title(*w.box, "ExportResultHeader", "", 72.0f);
  // As tall as the outcome's text (up to four lines).
  manual.resultText = &m.ui.Body(*w.box, "ExportResultBody", "", 38.0f, 4);
  manual.resultText->Object().Add<engine::LayoutElement>();
  manual.resultText->Object().Add<FitLabelHeight>().minHeight = kit::TextHeight("", 38.0f);
  engine::Label* userName = nullptr;
  card = &CodeCard(m, *w.box, userName);
  engine::SceneObject& row = m.ui.Buttons(*w.box, "ExportResultButtons");
  engine::SceneObject* overlay = w.overlay;
  manual.okayButton = &kit::MarkCancel(kit::MarkDefault(m.ui.Button(
                           row, "ExportResultOk", "OK", [overlay] { overlay->SetActive(false); }, {.size = {300, 120}})))
                           .Object();
  manual.successOkayButton = &kit::MarkCancel(kit::MarkDefault(m.ui.Button(
                                  row, "ExportResultDone", "Done", [overlay] { overlay->SetActive(false); },
                                  {.size = {300, 120}})))
                                  .Object();
  DownloadCodeCard* shown = card;
  engine::Label* body = manual.resultText;
  // The code shows once, on the tiles, with the username an import asks for
  // right above it.
  manual.onDownloadCode.AddListener([shown, body, userName, &data](const std::string& code) {
    body->SetText(kExportedText);
    userName->SetText("Username: <b>" + data.GetUserName() + "</b>\nDownload code (case sensitive):");
    shown->Show(code);
  });
}

// "Your username: …", or what to do first without one.
std::string UserNameLine(const DataController& data) {
  if (data.GetUserName().empty()) return "No username yet: create one on the leaderboards.";
  return "Your username: <b>" + data.GetUserName() + "</b>";
}

}  // namespace

void BuildBackupPanel(MenuBuild& m) {
  auto& manual = *m.data->Get<DataBackup_Manual>();
  auto& data = *m.data->Get<DataController>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "BackupPanel", MenuLayer::kBackup, 1300);
  engine::SceneObject* panel = w.overlay;
  m.ui.CloseButton(*w.box, "BackupClose", [panel] { panel->SetActive(false); });
  m.ui.Title(*w.box, "BackupTitle", "Backup", 84.0f);
  m.ui.Body(*w.box, "BackupBody",
            "Export your progress to take it to another device.\n"
            "You get a download code to enter there with your\n"
            "username within 24 hours. Your high score, fish treats\n"
            "and outfits go with it. One export a day.",
            40.0f);
  engine::Label& user = m.ui.Body(*w.box, "BackupUserName", "", 40.0f);

  DownloadCodeCard* card = nullptr;
  engine::SceneObject& row = m.ui.Buttons(*w.box, "BackupButtons");
  engine::Button& exportButton = m.ui.Button(row, "ExportButton", "Export", nullptr, {.confirm = true});
  engine::SceneObject* importPanel = m.importPanel;
  m.ui.Button(row, "OpenImportButton", "Import a backup", [panel, importPanel] {
    panel->SetActive(false);
    if (importPanel) importPanel->SetActive(true);
  }, {.kind = kit::ButtonKind::kSecondary, .size = {480, kit::kButtonHeight}});
  ExportResult(m, *panel, data, manual, card);
  engine::SceneObject* result = panel->FindChild("ExportResult");
  CoverWhileShown::Between(*result, *w.box);
  exportButton.AddListener([&manual, card, result] {
    card->Object().SetActive(false);
    result->SetActive(true);
    manual.RunManualDataBackup();
  });

  // The way in: a button of the settings window, above its Done row.
  engine::SceneObject* settingsBox = m.settings ? m.settings->FindChild("SettingsPanelBox") : nullptr;
  engine::SceneObject* doneRow = settingsBox ? settingsBox->FindChild("SettingsButtons") : nullptr;
  if (!settingsBox || !doneRow) return;
  engine::SceneObject& entry = m.ui.Buttons(*settingsBox, "BackupEntryRow");
  entry.SetSiblingIndex(doneRow->SiblingIndex());
  engine::SceneObject* settings = m.settings;
  m.ui.Button(entry, "BackupButton", "Backup & import", [settings, panel, &user, &data] {
    settings->SetActive(false);
    user.SetText(UserNameLine(data));
    panel->SetActive(true);
  }, {.kind = kit::ButtonKind::kSecondary, .size = {520, kit::kButtonHeight}});
}

}  // namespace game::scenes::menu
