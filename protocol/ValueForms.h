// The forms of the values the game and the score server exchange, decided in
// one place: what a username is, what a code is made of, how large a score
// may be. The game checks them before it sends, the server again when it
// receives, and the admin commands when they make or name things.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace protocol {

constexpr bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
constexpr bool AllAsciiLettersOrDigits(std::string_view text) {
  for (char c : text) {
    if (!IsAsciiLetterOrDigit(c)) return false;
  }
  return true;
}

// A username: 6 to 20 ASCII letters and digits. Compared ignoring letter
// case, shown as typed.
inline constexpr std::size_t kUsernameMinLength = 6;
inline constexpr std::size_t kUsernameMaxLength = 20;
constexpr bool IsValidUsername(std::string_view name) {
  return name.size() >= kUsernameMinLength && name.size() <= kUsernameMaxLength && AllAsciiLettersOrDigits(name);
}

// An export (download) code or a treat code: 12 ASCII letters and digits.
// Export codes are case sensitive and drawn from both cases; treat codes are
// read aloud and typed from posts, so they use one letter case only.
inline constexpr std::size_t kCodeLength = 12;
inline constexpr std::string_view kExportCodeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::string_view kTreatCodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr bool IsValidCode(std::string_view code) {
  return code.size() == kCodeLength && AllAsciiLettersOrDigits(code);
}

// The largest score, high score or treat amount the server takes: far above
// any run, and small enough that every whole value up to it is exact as a
// double and prints as plain digits.
inline constexpr double kMaxScore = 1e15;
// A score, high score or treat amount the game would ever hold: finite, from
// 0 to kMaxScore (false for NaN). An answer with another is refused.
constexpr bool IsScoreInRange(double value) { return value >= 0 && value <= kMaxScore; }

// The terms value: -1 (never agreed) or the version agreed to.
constexpr bool IsTermsValue(long long value) { return value >= -1 && value <= INT32_MAX; }

}  // namespace protocol
