// The outfit items: every hat and neckwear with its identifier, its place in
// the shop's and the play scene's item arrays, its cost level, whether the
// cat's ear shows while it is worn, and its unlock flag in the record.
//
// The identifier is the key of the item's unlock entry in the store, the value
// of PlayerSettings::playerHat / playerNeckwear while worn, and the name the
// shop, the outfit in play and the import look items up by. "" (index 0 of
// both lists) means no item: always available and free.
#pragma once

#include <array>
#include <string_view>

#include "game/data/PlayerSettings.h"

namespace game {

enum class ItemKind { kHat, kNeckwear };

struct ItemInfo {
  std::string_view id;
  ItemKind kind;
  int index;                        // place in the kind's item array (0 = none)
  int costLevel;                    // 1..3 picks DataController::itemCost1..3; 0 = free
  bool earShown;                    // hats: the cat's ear stays visible
  bool PlayerSettings::*unlocked;   // nullptr for the empty item
};

// Hats and neckwear in index order; index 0 is the empty item.
inline constexpr std::array<ItemInfo, 11> kHatItems = {{
    {"", ItemKind::kHat, 0, 0, true, nullptr},
    {"topHat_purple", ItemKind::kHat, 1, 1, true, &PlayerSettings::topHatPurpleUnlocked},
    {"topHat_red", ItemKind::kHat, 2, 1, true, &PlayerSettings::topHatRedUnlocked},
    {"partyHat_purpleBlue", ItemKind::kHat, 3, 2, true, &PlayerSettings::partyHatPurpleBlueUnlocked},
    {"partyHat_pinkGreen", ItemKind::kHat, 4, 2, true, &PlayerSettings::partyHatPinkGreenUnlocked},
    {"cap_red", ItemKind::kHat, 5, 3, true, &PlayerSettings::capRedUnlocked},
    {"cap_blue", ItemKind::kHat, 6, 3, true, &PlayerSettings::capBlueUnlocked},
    {"witchhat", ItemKind::kHat, 7, 1, false, &PlayerSettings::witchHatUnlocked},
    {"pumpkinhead", ItemKind::kHat, 8, 3, false, &PlayerSettings::pumpkinHeadUnlocked},
    {"santahat", ItemKind::kHat, 9, 1, true, &PlayerSettings::santaHatUnlocked},
    {"snowmanhead", ItemKind::kHat, 10, 3, false, &PlayerSettings::snowmanHeadUnlocked},
}};

inline constexpr std::array<ItemInfo, 11> kNeckwearItems = {{
    {"", ItemKind::kNeckwear, 0, 0, true, nullptr},
    {"collar_orange", ItemKind::kNeckwear, 1, 1, true, &PlayerSettings::collarOrangeUnlocked},
    {"collar_green", ItemKind::kNeckwear, 2, 1, true, &PlayerSettings::collarGreenUnlocked},
    {"bowtie_white", ItemKind::kNeckwear, 3, 2, true, &PlayerSettings::bowtieWhiteUnlocked},
    {"bowtie_red", ItemKind::kNeckwear, 4, 2, true, &PlayerSettings::bowtieRedUnlocked},
    {"fishnecklace_silver", ItemKind::kNeckwear, 5, 3, true, &PlayerSettings::fishnecklaceSilverUnlocked},
    {"fishnecklace_gold", ItemKind::kNeckwear, 6, 3, true, &PlayerSettings::fishnecklaceGoldUnlocked},
    {"candycornnecklace", ItemKind::kNeckwear, 7, 1, true, &PlayerSettings::candyCornNecklaceUnlocked},
    {"spiderwebnecklace", ItemKind::kNeckwear, 8, 2, true, &PlayerSettings::spiderWebNecklaceUnlocked},
    {"christmaslightsnecklace", ItemKind::kNeckwear, 9, 1, true, &PlayerSettings::christmasLightsNecklaceUnlocked},
    {"christmaswreathnecklace", ItemKind::kNeckwear, 10, 3, true,
     &PlayerSettings::christmasWreathNecklaceUnlocked},
}};

// The 20 unlockable items in the order of the record's unlock flags.
inline constexpr std::array<const ItemInfo*, 20> kUnlockOrder = {{
    &kHatItems[2], &kHatItems[1], &kHatItems[3], &kHatItems[4], &kHatItems[5],
    &kHatItems[6], &kHatItems[7], &kHatItems[8], &kHatItems[9], &kHatItems[10],
    &kNeckwearItems[1], &kNeckwearItems[2], &kNeckwearItems[3], &kNeckwearItems[4], &kNeckwearItems[5],
    &kNeckwearItems[6], &kNeckwearItems[7], &kNeckwearItems[8], &kNeckwearItems[9], &kNeckwearItems[10],
}};

// One of the 20 unlockable items by identifier; nullptr for "" and unknown texts.
const ItemInfo* FindUnlockableItem(std::string_view id);

}  // namespace game
