// CustomizeMenusController: the outfit shop panel. Saves (and buys when
// needed) the selection of the tab in front, fills price labels and the
// panel's balance label, switches the two tab pages, and raises the
// unsaved-changes alert when the panel is closed or the tab changed while a
// selection differs from the saved outfit.
//
// Panel states: browsing; alert for closing (revertButtonClose shown); alert
// for a tab change (revertButtonTabChange shown, destTabNum remembered);
// closed. The alert's revert buttons are wired to ResetPreview, hide the
// overlay, then retry CloseCustomizationPanel or RevertChangeTab.
//
// Lives on the menu's player-data object beside DataController, the two tab
// controllers and LoadUIElements. Operations are for the frame loop after Awake.
#pragma once

#include <span>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class Customization;
class CustomizeHatsController;
class CustomizeNeckwearController;
class DataController;
class LoadUIElements;

class CustomizeMenusController : public engine::Component {
 public:
  engine::SceneObject* mainMenu = nullptr;
  engine::SceneObject* customizationPanel = nullptr;
  engine::SceneObject* hatTabPanel = nullptr;
  engine::SceneObject* neckTabPanel = nullptr;
  engine::SceneObject* saveFailed = nullptr;
  engine::SceneObject* saveSuccessful = nullptr;
  engine::SceneObject* unsavedChangesAlertPanel = nullptr;
  engine::SceneObject* unsavedChangesAlertOverlay = nullptr;
  engine::SceneObject* titleText = nullptr;
  engine::SceneObject* collectiblesGameObj = nullptr;
  engine::SceneObject* revertButtonClose = nullptr;
  engine::SceneObject* revertButtonTabChange = nullptr;
  DataController* dataControllerScript = nullptr;
  engine::Label* unsavedChangesAlertCostText = nullptr;  // first label of unsavedChangesAlertPanel
  CustomizeHatsController* customizeHatsController = nullptr;
  CustomizeNeckwearController* customizeNeckwearController = nullptr;
  LoadUIElements* loadUiScript = nullptr;
  engine::Label* customizeCollectiblesText = nullptr;  // first label of collectiblesGameObj
  int tabNum = 1;      // the tab in front: 1 hats, 2 neckwear
  int destTabNum = 0;  // the tab asked for while the alert is up

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  void Start() override;

  // 1 brings the hat page to the front, 2 the neckwear page; any other value
  // does nothing. With unsaved changes the alert comes up instead.
  void ChangeTab(int tabNumChange);
  void RevertChangeTab();
  void CloseCustomizationPanel();
  // Saves the front tab's selection, buying it first when it is not owned.
  void SaveClothes();
  void HideSaveAlerts();
  // "Cost: <sum of both selections' prices> <sprite=0>" into `costText`.
  void SetAlertMessage(engine::Label* costText);
  // The price still to pay for an item: 0 for "" and owned items, the price
  // of its level otherwise, -1 for an unknown level.
  double CheckCost(const Customization& selectedItem) const;
  // Looks of every item but the none item, then the balance label.
  void LoadPurchasedDisplays(std::span<Customization> customizationItems);
  void UpdateCollectiblesText();
  // Price labels of every item but the none item; unknown levels are left alone.
  void SetAllCosts(std::span<Customization> customizationItems);
  // Both tabs back to the saved outfit, previewed.
  void ResetPreview();
  // Rebuilds both tabs from the record (after an import); keeps the panel
  // state and the pages' drawing order, and tabNum names the page in front.
  void ReStart();

  // Whether a selection differs from the saved outfit.
  bool HasUnsavedChanges() const;

 private:
  void ShowAlert(bool forClosing);
};

}  // namespace game
