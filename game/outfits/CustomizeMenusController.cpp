/*
 * Runs the shop panel on top of the two tab controllers: they hold the selections, the player
 * record holds the saved outfit, and this code compares the two to decide whether to save, sell or
 * warn. Closing and tab changes pass through HasUnsavedChanges first and stop at the alert if it
 * returns true. SaveClothes acts on the tab named by tabNum, so that number has to agree with the
 * page drawn in front. Awake must have found the partner components before the other operations
 * run.
 */
#include "game/outfits/CustomizeMenusController.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "game/data/Culture.h"
#include "game/data/DataController.h"
#include "game/outfits/Customization.h"
#include "game/outfits/CustomizeHatsController.h"
#include "game/outfits/CustomizeNeckwearController.h"
#include "game/ui/LoadUIElements.h"

namespace game {
namespace {

// A null object gives a null label, which RequiredFields then reports.
engine::Label* LabelOf(engine::SceneObject* o) { return o ? o->GetInChildren<engine::Label>() : nullptr; }

constexpr const char* kPriceTag = "<sprite=\"FishTreat\" index=0>";

}  // namespace

void CustomizeMenusController::Awake() {
  dataControllerScript = Get<DataController>();
  customizeHatsController = Get<CustomizeHatsController>();
  customizeNeckwearController = Get<CustomizeNeckwearController>();
  loadUiScript = Get<LoadUIElements>();
  unsavedChangesAlertCostText = LabelOf(unsavedChangesAlertPanel);
  customizeCollectiblesText = LabelOf(collectiblesGameObj);
}

void CustomizeMenusController::RequiredFields(engine::FieldCheck& check) const {
  check.Require(mainMenu, "mainMenu");
  check.Require(customizationPanel, "customizationPanel");
  check.Require(hatTabPanel, "hatTabPanel");
  check.Require(neckTabPanel, "neckTabPanel");
  check.Require(saveFailed, "saveFailed");
  check.Require(saveSuccessful, "saveSuccessful");
  check.Require(unsavedChangesAlertCostText, "unsavedChangesAlertPanel (with a label)");
  check.Require(unsavedChangesAlertOverlay, "unsavedChangesAlertOverlay");
  check.Require(titleText, "titleText");
  check.Require(customizeCollectiblesText, "collectiblesGameObj (with a label)");
  check.Require(revertButtonClose, "revertButtonClose");
  check.Require(revertButtonTabChange, "revertButtonTabChange");
  check.Require(dataControllerScript, "dataControllerScript (DataController on the same object)");
  check.Require(customizeHatsController, "customizeHatsController (on the same object)");
  check.Require(customizeNeckwearController, "customizeNeckwearController (on the same object)");
  check.Require(loadUiScript, "loadUiScript (LoadUIElements on the same object)");
}

void CustomizeMenusController::Start() { tabNum = 1; }

// Compares identifiers, not ownership, so previewing an owned item that is not worn also counts as
// a change. Both tabs are checked, whichever is in front.
bool CustomizeMenusController::HasUnsavedChanges() const {
  // A tab without a selection (a saved item that matches none) has nothing to save.
  const Customization* hat = customizeHatsController->SelectedHat;
  const Customization* neck = customizeNeckwearController->SelectedNeckwear;
  return (hat && hat->GetItemName() != dataControllerScript->GetHat()) ||
         (neck && neck->GetItemName() != dataControllerScript->GetNeckwear());
}

// Exactly one revert button shows, so the player's answer retries the action that raised the
// alert.
void CustomizeMenusController::ShowAlert(bool forClosing) {
  SetAlertMessage(unsavedChangesAlertCostText);
  unsavedChangesAlertOverlay->SetActive(true);
  revertButtonClose->SetActive(forClosing);
  revertButtonTabChange->SetActive(!forClosing);
}

// The unsaved check comes before the range check, so even an unknown tab number raises the alert
// and is remembered.
void CustomizeMenusController::ChangeTab(int tabNumChange) {
  if (HasUnsavedChanges()) {
    ShowAlert(false);
    destTabNum = tabNumChange;
    return;
  }
  if (tabNumChange != 1 && tabNumChange != 2) return;
  engine::SceneObject* front = tabNumChange == 2 ? neckTabPanel : hatTabPanel;
  engine::SceneObject* back = tabNumChange == 2 ? hatTabPanel : neckTabPanel;
  // Sibling order decides which page is drawn on top. For tab 2 the hat page gets index 0 and the
  // neckwear page 1, which ReStart later reads back.
  back->SetSiblingIndex(0);
  front->SetSiblingIndex(1);
  tabNum = tabNumChange;
}

// Goes through the full check again, so it switches only once the selections match the record;
// otherwise the alert returns.
void CustomizeMenusController::RevertChangeTab() { ChangeTab(destTabNum); }

void CustomizeMenusController::CloseCustomizationPanel() {
  if (HasUnsavedChanges()) {
    ShowAlert(true);
    return;
  }
  customizationPanel->SetActive(false);
  mainMenu->SetActive(true);
  saveFailed->SetActive(false);
  titleText->SetActive(true);
}

// Returns early, leaving messages as they are, when nothing is selected or the selection is
// already saved.
void CustomizeMenusController::SaveClothes() {
  const bool hats = tabNum == 1;
  if (!hats && tabNum != 2) return;
  Customization* selected = hats ? customizeHatsController->SelectedHat : customizeNeckwearController->SelectedNeckwear;
  if (!selected) return;
  const std::string id = selected->GetItemName();
  const std::string& saved = hats ? dataControllerScript->GetHat() : dataControllerScript->GetNeckwear();
  if (id == saved) return;

  // One message at a time: a new outcome replaces the last one.
  HideSaveAlerts();
  auto save = [this, hats, &id] {
    if (hats) {
      dataControllerScript->SaveHat(id);
    } else {
      dataControllerScript->SaveNeckwear(id);
    }
  };
  // Wearing nothing has no price and no unlock step, so it is saved directly.
  if (id.empty()) {
    save();
    saveSuccessful->SetActive(true);
  } else if (dataControllerScript->UnlockItem(id, CheckCost(*selected))) {
    // Reached only when UnlockItem succeeds. On failure neither the outfit nor the item's flag is
    // changed here.
    save();
    // The tab's item carries its own flag, and setting it makes CheckCost return 0 from now on. It
    // has to precede the display refresh below, which reads it.
    selected->SetUnlocked(true);
    loadUiScript->UpdateCollectiblesText();
    saveSuccessful->SetActive(true);
  } else {
    saveFailed->SetActive(true);
  }
  if (hats) {
    customizeHatsController->CallLoadPurchasedDisplays();
  } else {
    customizeNeckwearController->CallLoadPurchasedDisplays();
  }
}

void CustomizeMenusController::HideSaveAlerts() {
  saveFailed->SetActive(false);
  saveSuccessful->SetActive(false);
}

// Adds up both tabs: an unowned level 1 hat with an owned collar gives itemCost1 + 0.
void CustomizeMenusController::SetAlertMessage(engine::Label* costText) {
  if (!costText) return;
  double total = 0;
  if (customizeHatsController->SelectedHat) total += CheckCost(*customizeHatsController->SelectedHat);
  if (customizeNeckwearController->SelectedNeckwear) {
    total += CheckCost(*customizeNeckwearController->SelectedNeckwear);
  }
  costText->SetText("Cost: " + culture::FormatDouble(total) + " <sprite=0>");
}

// Ownership is tested before the level, so an owned level 3 item costs 0, not itemCost3.
double CustomizeMenusController::CheckCost(const Customization& selectedItem) const {
  if (selectedItem.GetItemName().empty() || selectedItem.GetUnlocked()) return 0;
  switch (selectedItem.GetCostLevel()) {
    case 0: return 0;
    case 1: return dataControllerScript->itemCost1;
    case 2: return dataControllerScript->itemCost2;
    case 3: return dataControllerScript->itemCost3;
    default: return -1;
  }
}

// Starts at 1 because index 0 is the none item. The balance is refreshed here too, so a purchase
// updates both.
void CustomizeMenusController::LoadPurchasedDisplays(std::span<Customization> customizationItems) {
  for (std::size_t i = 1; i < customizationItems.size(); ++i) customizationItems[i].LoadPurchasedDisplay();
  UpdateCollectiblesText();
}

void CustomizeMenusController::UpdateCollectiblesText() {
  customizeCollectiblesText->SetText("<sprite=0> " + culture::FormatDouble(dataControllerScript->GetTotalCollectibles()));
}

// Writes the full level price even for owned items, unlike CheckCost; the bought look is handled
// separately by LoadPurchasedDisplays.
void CustomizeMenusController::SetAllCosts(std::span<Customization> customizationItems) {
  for (std::size_t i = 1; i < customizationItems.size(); ++i) {
    Customization& item = customizationItems[i];
    switch (item.GetCostLevel()) {
      case 1: item.SetCostText(culture::FormatInt(dataControllerScript->itemCost1) + " " + kPriceTag); break;
      // Every price has the blank before its icon ("1000 <icon>" as "500 <icon>").
      case 2: item.SetCostText(culture::FormatInt(dataControllerScript->itemCost2) + " " + kPriceTag); break;
      case 3: item.SetCostText(culture::FormatInt(dataControllerScript->itemCost3) + " " + kPriceTag); break;
      default: break;
    }
  }
}

// The selection is reset before the preview, since each preview call is given the identifier just
// selected. Afterwards a retried close or tab change finds no difference from the record, provided
// the saved identifiers match items.
void CustomizeMenusController::ResetPreview() {
  CustomizeHatsController& hats = *customizeHatsController;
  hats.ResetSelectedHatPointer();
  if (hats.SelectedHat) hats.PreviewHat(hats.SelectedHat->GetItemName());
  CustomizeNeckwearController& necks = *customizeNeckwearController;
  necks.ResetSelectedNeckwearPointer();
  if (necks.SelectedNeckwear) necks.PreviewNeckwear(necks.SelectedNeckwear->GetItemName());
}

// With the hat page at index 0 and the neckwear page at 1, tabNum becomes 2.
void CustomizeMenusController::ReStart() {
  // The pages keep their drawing order, so the tab in front stays the one the
  // save button acts on (a fixed 1 would save the hidden hat tab while the
  // neckwear page shows).
  tabNum = neckTabPanel->SiblingIndex() > hatTabPanel->SiblingIndex() ? 2 : 1;
  customizeHatsController->ReStart();
  customizeNeckwearController->ReStart();
}

}  // namespace game
