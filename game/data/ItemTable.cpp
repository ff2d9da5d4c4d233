/*
 * Looks up an item by scanning the unlock list for an exact, case-sensitive identifier.
 */
#include "game/data/ItemTable.h"

namespace game {

const ItemInfo* FindUnlockableItem(std::string_view id) {
  if (id.empty()) return nullptr;
  for (const ItemInfo* item : kUnlockOrder) {
    if (item->id == id) return item;
  }
  return nullptr;
}

}  // namespace game
