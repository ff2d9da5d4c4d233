// RichTextSprites: which sprite an inline <sprite…> tag shows. The game
// fills it at start-up; by default sprite 0 of the default set and sprite 0
// of the set "FishTreat" both show the sprite named "FishTreatIcon".
//
// A process-wide table: set it before the labels that use it are drawn (a
// change later makes every label lay itself out again).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class RichTextSprites {
 public:
  // <sprite=index> shows `spriteName`.
  static void Set(int index, std::string spriteName);
  // <sprite="set" index=index> shows `spriteName`.
  static void Set(std::string set, int index, std::string spriteName);
  // The sprite name for a tag; a set without its own entry falls back to the
  // default set, and an unknown index gives "".
  static std::string Resolve(std::string_view set, int index);
  // Back to the defaults (tests).
  static void Reset();
  // Grows on every change, so cached layouts can tell they are stale.
  static std::uint64_t generation();

  static constexpr const char* kDefaultSprite = "FishTreatIcon";
};

}  // namespace engine
