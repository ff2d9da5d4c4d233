// The ranges of values the game produces and the score server accepts: an
// answer holding a value outside them is a broken or hostile one, and the
// game refuses it as it refuses an answer it cannot read.
#pragma once

#include <cstdint>
#include <string_view>

namespace protocol {

// Scores, high scores and fish-treat amounts: finite, from 0 to kMaxScore.
inline constexpr double kMaxScore = 1e15;
// False for NaN as well.
constexpr bool IsScoreInRange(double value) { return value >= 0 && value <= kMaxScore; }

// The terms value: -1 (never agreed) or the version agreed to.
constexpr bool IsTermsValue(long long value) { return value >= -1 && value <= INT32_MAX; }

// An export or treat code: 12 ASCII letters and digits.
inline constexpr std::size_t kCodeLength = 12;
constexpr bool IsCodeForm(std::string_view code) {
  if (code.size() != kCodeLength) return false;
  for (char c : code) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace protocol
