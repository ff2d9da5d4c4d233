#include "game/online/ValidateCode.h"

#include <string>

namespace game {

ValidateCode::ValidateCode() : RgxUrl("[^a-z0-9]") {}

int ValidateCode::ValidateEnteredCode(std::string_view enteredCode) const {
  // The device's culture is the invariant one: only ASCII letters change case,
  // so any other byte stays and is refused by the pattern.
  std::string lower(enteredCode);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (enteredCode.empty()) return kEmpty;
  if (std::regex_search(lower, RgxUrl)) return kMalformed;
  if (lower.size() != kCodeLength) return kMalformed;
  return kValid;
}

}  // namespace game
