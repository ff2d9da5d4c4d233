// The shop's unsaved-changes alert: what the selection would cost, and the
// choice to discard it (the button that fits the interrupted action shows:
// closing the shop or changing the tab) or to keep shopping.
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/scenes/menu/MenuBuild.h"

namespace game::scenes::menu {

void BuildUnsavedChangesAlert(MenuBuild& m) {
  auto& shop = *m.data->Get<CustomizeMenusController>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "UnsavedChangesAlert", MenuLayer::kShopAlert, 1080);
  m.ui.Title(*w.box, "UnsavedChangesTitle", "Unsaved changes", 72.0f);
  m.ui.Body(*w.box, "UnsavedChangesBody", "Your new look is not saved yet.");
  // The alert's panel holds the cost line as its only label.
  engine::SceneObject& costPanel =
      m.ui.Box(*w.box, "UnsavedChangesAlertPanel", 0, {}, {}, engine::Color::Hex(0xF6E7CC));
  costPanel.Get<engine::LayoutGroup>()->padding = engine::Padding::Symmetric(20, 14);
  m.ui.Title(costPanel, "UnsavedChangesCost", "", 52.0f);

  engine::SceneObject& row = m.ui.Buttons(*w.box, "UnsavedChangesButtons");
  engine::SceneObject* alert = w.overlay;
  const kit::ButtonStyle discard{.kind = kit::ButtonKind::kWarning, .size = {440, kit::kButtonHeight}};
  auto& revertClose = m.ui.Button(row, "RevertButtonClose", "Discard", [&shop, alert] {
    shop.ResetPreview();
    alert->SetActive(false);
    shop.CloseCustomizationPanel();
  }, discard);
  auto& revertTab = m.ui.Button(row, "RevertButtonTabChange", "Discard", [&shop, alert] {
    shop.ResetPreview();
    alert->SetActive(false);
    shop.RevertChangeTab();
  }, discard);
  auto& keep = kit::MarkCancel(m.ui.Button(row, "KeepShoppingButton", "Keep shopping",
                                           [alert] { alert->SetActive(false); }, {.size = {440, kit::kButtonHeight}}));
  keep.Object().GetInChildren<engine::Label>()->fontSize = 44.0f;

  shop.unsavedChangesAlertPanel = &costPanel;
  shop.unsavedChangesAlertOverlay = w.overlay;
  shop.revertButtonClose = &revertClose.Object();
  shop.revertButtonTabChange = &revertTab.Object();
}

}  // namespace game::scenes::menu
