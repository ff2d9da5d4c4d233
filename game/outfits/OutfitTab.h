// Helpers the two shop tabs share: finding an item by identifier and showing
// the one paw print of the selected item.
#pragma once

#include <span>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "game/outfits/Customization.h"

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

}  // namespace game::outfittab
