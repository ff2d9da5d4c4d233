/*
 * Turns numbers, flags and dates into stored text and back. Whole-text parsing of numbers goes
 * through one template; the floating-point parsers add a finiteness check, and dates are checked
 * for shape, then digits, then calendar validity. Each parser answers nullopt for text it refuses,
 * so the caller picks the default. Nothing here keeps state, so calls may come in any order.
 */
#include "game/data/Culture.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/base/NumberText.h"

namespace game::culture {
namespace {

template <class T>
std::string ShortestText(T value) {
  // FormatInt is the one user here; its longest text, "-2147483648", takes 11 characters.
  std::array<char, 64> buf;
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  if (ec != std::errc()) return "0";  // cannot happen: the buffer fits any value
  return std::string(buf.data(), end);
}

template <class T>
std::optional<T> ParseWhole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  T value{};
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars skips no white space and takes no leading '+', so " 5" and "+5" fail. "12a" yields
  // 12 but stops at 'a', so end != last refuses it; 2147483648 is out of range for int and sets
  // ec.
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    // Folds ASCII letters by hand, so the result does not depend on the locale.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Two or four decimal digits at `pos`.
std::optional<int> Digits(std::string_view text, std::size_t pos, std::size_t count) {
  // The caller must make sure pos + count lies within the text; ParseDate does so by its length
  // check. "2024" builds up as 2, 20, 202, 2024.
  int v = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

}  // namespace

std::string FormatDouble(double value) { return engine::FormatShortest(value); }

std::optional<double> ParseDouble(std::string_view text) {
  auto v = ParseWhole<double>(text);
  // from_chars accepts "inf" and "nan" as doubles, hence the extra check.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string FormatFloat(float value) { return engine::FormatShortest(value); }

std::optional<float> ParseFloat(std::string_view text) {
  auto v = ParseWhole<float>(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string FormatInt(int value) { return ShortestText(value); }

std::optional<int> ParseInt(std::string_view text) { return ParseWhole<int>(text); }

std::string FormatBool(bool value) { return value ? "True" : "False"; }

std::optional<bool> ParseBool(std::string_view text) {
  if (EqualsIgnoreCase(text, "true")) return true;
  if (EqualsIgnoreCase(text, "false")) return false;
  return std::nullopt;
}

std::string FormatDate(const engine::DateTime& value) {
  std::array<char, 48> buf;
  // Zero padding gives the fixed 19 characters ParseDate insists on: 7 March 2024, 9:05:00 becomes
  // "03/07/2024 09:05:00".
  const int n = std::snprintf(buf.data(), buf.size(), "%02d/%02d/%04d %02d:%02d:%02d", value.Month(), value.Day(),
                              value.Year(), value.Hour(), value.Minute(), value.Second());
  return std::string(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::optional<engine::DateTime> ParseDate(std::string_view text) {
  // MM/dd/yyyy HH:mm:ss
  if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto month = Digits(text, 0, 2);
  const auto day = Digits(text, 3, 2);
  const auto year = Digits(text, 6, 4);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = Digits(text, 17, 2);
  if (!month || !day || !year || !hour || !minute || !second) return std::nullopt;
  // Digits alone let 02/30 or hour 25 through, so the fields are checked before a DateTime is
  // built from them.
  if (!engine::DateTime::IsValid(*year, *month, *day, *hour, *minute, *second)) return std::nullopt;
  return engine::DateTime(*year, *month, *day, *hour, *minute, *second);
}

engine::DateTime TruncateToSeconds(const engine::DateTime& value) {
  const std::int64_t t = value.Ticks();
  // The remainder is the part past the last whole second: 7 seconds plus 300 ticks leaves 300,
  // which is taken off.
  return engine::DateTime::FromTicks(t - t % engine::DateTime::kTicksPerSecond);
}

}  // namespace game::culture
