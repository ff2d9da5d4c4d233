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

void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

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

void CustomizeMenusController::Start() { tabNum = 1; }

bool CustomizeMenusController::HasUnsavedChanges() const {
  if (!dataControllerScript) return false;
  // A tab without a selection (a saved item that matches none) has nothing to save.
  const Customization* hat = customizeHatsController ? customizeHatsController->SelectedHat : nullptr;
  const Customization* neck = customizeNeckwearController ? customizeNeckwearController->SelectedNeckwear : nullptr;
  return (hat && hat->GetItemName() != dataControllerScript->GetHat()) ||
         (neck && neck->GetItemName() != dataControllerScript->GetNeckwear());
}

void CustomizeMenusController::ShowAlert(bool forClosing) {
  SetAlertMessage(unsavedChangesAlertCostText);
  Show(unsavedChangesAlertOverlay, true);
  Show(revertButtonClose, forClosing);
  Show(revertButtonTabChange, !forClosing);
}

void CustomizeMenusController::ChangeTab(int tabNumChange) {
  if (HasUnsavedChanges()) {
    ShowAlert(false);
    destTabNum = tabNumChange;
    return;
  }
  if (tabNumChange != 1 && tabNumChange != 2) return;
  engine::SceneObject* front = tabNumChange == 2 ? neckTabPanel : hatTabPanel;
  engine::SceneObject* back = tabNumChange == 2 ? hatTabPanel : neckTabPanel;
  if (back) back->SetSiblingIndex(0);
  if (front) front->SetSiblingIndex(1);
  tabNum = tabNumChange;
}

void CustomizeMenusController::RevertChangeTab() { ChangeTab(destTabNum); }

void CustomizeMenusController::CloseCustomizationPanel() {
  if (HasUnsavedChanges()) {
    ShowAlert(true);
    return;
  }
  Show(customizationPanel, false);
  Show(mainMenu, true);
  Show(saveFailed, false);
  Show(titleText, true);
}

void CustomizeMenusController::SaveClothes() {
  if (!dataControllerScript) return;
  const bool hats = tabNum == 1;
  if (!hats && tabNum != 2) return;
  Customization* selected = hats ? (customizeHatsController ? customizeHatsController->SelectedHat : nullptr)
                                 : (customizeNeckwearController ? customizeNeckwearController->SelectedNeckwear : nullptr);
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
  if (id.empty()) {
    save();
    Show(saveSuccessful, true);
  } else if (dataControllerScript->UnlockItem(id, CheckCost(*selected))) {
    save();
    selected->SetUnlocked(true);
    if (loadUiScript) loadUiScript->UpdateCollectiblesText();
    Show(saveSuccessful, true);
  } else {
    Show(saveFailed, true);
  }
  if (hats) {
    if (customizeHatsController) customizeHatsController->CallLoadPurchasedDisplays();
  } else if (customizeNeckwearController) {
    customizeNeckwearController->CallLoadPurchasedDisplays();
  }
}

void CustomizeMenusController::HideSaveAlerts() {
  Show(saveFailed, false);
  Show(saveSuccessful, false);
}

void CustomizeMenusController::SetAlertMessage(engine::Label* costText) {
  if (!costText) return;
  double total = 0;
  if (customizeHatsController && customizeHatsController->SelectedHat) {
    total += CheckCost(*customizeHatsController->SelectedHat);
  }
  if (customizeNeckwearController && customizeNeckwearController->SelectedNeckwear) {
    total += CheckCost(*customizeNeckwearController->SelectedNeckwear);
  }
  costText->SetText("Cost: " + culture::FormatDouble(total) + " <sprite=0>");
}

double CustomizeMenusController::CheckCost(const Customization& selectedItem) const {
  if (selectedItem.GetItemName().empty() || selectedItem.GetUnlocked()) return 0;
  const int cost1 = dataControllerScript ? dataControllerScript->itemCost1 : 0;
  const int cost2 = dataControllerScript ? dataControllerScript->itemCost2 : 0;
  const int cost3 = dataControllerScript ? dataControllerScript->itemCost3 : 0;
  switch (selectedItem.GetCostLevel()) {
    case 0: return 0;
    case 1: return cost1;
    case 2: return cost2;
    case 3: return cost3;
    default: return -1;
  }
}

void CustomizeMenusController::LoadPurchasedDisplays(std::span<Customization> customizationItems) {
  for (std::size_t i = 1; i < customizationItems.size(); ++i) customizationItems[i].LoadPurchasedDisplay();
  UpdateCollectiblesText();
}

void CustomizeMenusController::UpdateCollectiblesText() {
  if (!customizeCollectiblesText || !dataControllerScript) return;
  customizeCollectiblesText->SetText("<sprite=0> " + culture::FormatDouble(dataControllerScript->GetTotalCollectibles()));
}

void CustomizeMenusController::SetAllCosts(std::span<Customization> customizationItems) {
  if (!dataControllerScript) return;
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

void CustomizeMenusController::ResetPreview() {
  if (CustomizeHatsController* hats = customizeHatsController) {
    hats->ResetSelectedHatPointer();
    if (hats->SelectedHat) hats->PreviewHat(hats->SelectedHat->GetItemName());
  }
  if (CustomizeNeckwearController* necks = customizeNeckwearController) {
    necks->ResetSelectedNeckwearPointer();
    if (necks->SelectedNeckwear) necks->PreviewNeckwear(necks->SelectedNeckwear->GetItemName());
  }
}

void CustomizeMenusController::ReStart() {
  // The pages keep their drawing order, so the tab in front stays the one the
  // save button acts on (a fixed 1 would save the hidden hat tab while the
  // neckwear page shows).
  tabNum = neckTabPanel && hatTabPanel && neckTabPanel->SiblingIndex() > hatTabPanel->SiblingIndex() ? 2 : 1;
  if (customizeHatsController) customizeHatsController->ReStart();
  if (customizeNeckwearController) customizeNeckwearController->ReStart();
}

}  // namespace game
