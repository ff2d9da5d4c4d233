// The body the two shop tabs (CustomizeHatsController and
// CustomizeNeckwearController) share. Each tab keeps the fields its name
// promises (hatArray, SelectedHat, previewHat, ...); a Traits<Tab>
// specialisation in the tab's own source file tells the shared body which
// of them to use, the item table to build from and how the tab treats the
// cat's ear:
//
//   template <> struct outfittab::Traits<Tab> {
//     static constexpr const std::array<ItemInfo, Tab::kItemCount>& kItems = ...;
//     static constexpr auto kArray = &Tab::...Array;            // std::array<Customization, N>
//     static constexpr auto kSelected = &Tab::Selected...;      // Customization*
//     static constexpr auto kPreview = &Tab::preview...;        // the preview cat's item object
//     static constexpr auto kPicture = &Tab::...SpriteRenderer; // its picture
//     static constexpr auto kNonePawPrint = &Tab::no...PawPrint;
//     static constexpr bool kEarFlag = ...;  // items carry the table's ear flag
//     static const std::string& Saved(const DataController&);  // the worn item
//     static void ShowEar(Tab&, bool shown);
//   };
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/data/DataController.h"
#include "game/data/ItemTable.h"
#include "game/outfits/Customization.h"
#include "game/outfits/CustomizeMenusController.h"

namespace game::outfittab {

// The first item (from index 0) whose identifier is `id`, or nullptr.
inline Customization* Find(std::span<Customization> items, std::string_view id) {
  for (Customization& item : items) {
    if (item.GetItemName() == id) return &item;
  }
  return nullptr;
}

// Hides every item's paw print (index 0 included), then shows the selected one's.
inline void ShowOnlyPawPrint(std::span<Customization> items, const Customization& selected) {
  for (Customization& item : items) {
    if (engine::SceneObject* paw = item.GetUIPawPrint()) paw->SetActive(false);
  }
  if (engine::SceneObject* paw = selected.GetUIPawPrint()) paw->SetActive(true);
}

template <class Tab>
struct Traits;

// Awake: the preview's picture, the partners on the tab's own object and the
// price labels inside the price objects.
template <class Tab>
void FindPartners(Tab& tab) {
  using T = Traits<Tab>;
  if (engine::SceneObject* preview = tab.*T::kPreview) tab.*T::kPicture = preview->template Get<engine::Image>();
  tab.dataControllerScript = tab.template Get<DataController>();
  tab.customizeMenusController = tab.template Get<CustomizeMenusController>();
  for (const auto& slot : Tab::ItemSlots()) {
    if (engine::SceneObject* o = tab.*slot.costTextObj) tab.*slot.costText = o->template GetInChildren<engine::Label>();
  }
}

// Selects the item with identifier `id`; an unknown one keeps the selection.
template <class Tab>
void Select(Tab& tab, std::string_view id) {
  using T = Traits<Tab>;
  if (Customization* found = Find(tab.*T::kArray, id)) tab.*T::kSelected = found;
}

// Selects the worn item; when no item matches, the selection stays.
template <class Tab>
void SelectSaved(Tab& tab) {
  if (tab.dataControllerScript) Select(tab, Traits<Tab>::Saved(*tab.dataControllerScript));
}

// Builds the items from the record, fills the price labels and looks, and
// selects the worn item. The preview is not redrawn.
template <class Tab>
void Build(Tab& tab) {
  using T = Traits<Tab>;
  auto& items = tab.*T::kArray;
  const PlayerSettings* record = tab.dataControllerScript ? &tab.dataControllerScript->playerSettings : nullptr;
  const ItemInfo& none = T::kItems[0];
  items[0] = Customization(none.costLevel, T::kEarFlag && none.earShown, std::string(none.id), true, nullptr,
                           tab.*T::kNonePawPrint, nullptr, nullptr, nullptr);
  const auto& slots = Tab::ItemSlots();
  for (std::size_t i = 1; i < items.size(); ++i) {
    const ItemInfo& item = T::kItems[i];
    const auto& slot = slots[i - 1];
    const bool unlocked = record && item.unlocked && record->*item.unlocked;
    items[i] = Customization(item.costLevel, T::kEarFlag && item.earShown, std::string(item.id), unlocked,
                             tab.*slot.sprite, tab.*slot.pawPrint, tab.*slot.costText, tab.*slot.purchasedDisplay,
                             tab.*slot.unpurchasedDisplay);
  }
  if (tab.customizeMenusController) {
    tab.customizeMenusController->SetAllCosts(items);
    tab.customizeMenusController->LoadPurchasedDisplays(items);
  }
  SelectSaved(tab);
}

// Selects `id` ("" = nothing worn) and redraws the preview and the paw prints.
template <class Tab>
void Preview(Tab& tab, std::string_view id) {
  using T = Traits<Tab>;
  Customization*& selected = tab.*T::kSelected;
  if (!selected || selected->GetItemName() != id) Select(tab, id);
  if (!selected) return;  // before setup, or a worn item that matches no item
  engine::SceneObject* preview = tab.*T::kPreview;
  if (selected->GetItemName().empty()) {
    if (preview) preview->SetActive(false);
    T::ShowEar(tab, true);
  } else {
    if (engine::Image* picture = tab.*T::kPicture) picture->SetSprite(selected->GetSprite());
    if (preview) preview->SetActive(true);
    T::ShowEar(tab, selected->GetEarActive());
  }
  ShowOnlyPawPrint(tab.*T::kArray, *selected);
}

template <class Tab>
void LoadPurchasedDisplays(Tab& tab) {
  if (tab.customizeMenusController) tab.customizeMenusController->LoadPurchasedDisplays(tab.*Traits<Tab>::kArray);
}

}  // namespace game::outfittab
