#include "protocol/TextForms.h"

#include <charconv>
#include <cmath>

#include "engine/base/NumberText.h"

namespace protocol {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The trimmed text without a leading "+" (from_chars takes "-" but not "+").
// A sign must be followed by a digit or ".", so "+-5" and "+" are refused.
std::optional<std::string_view> Unsigned(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string FormatDouble(double value) { return engine::FormatShortest(value); }

std::string FormatInt(long long value) { return std::to_string(value); }

std::string FlagText(bool value) { return value ? "1" : "0"; }

std::optional<double> ParseServerNumber(std::string_view text) {
  const auto body = Unsigned(text);
  if (!body) return std::nullopt;
  // from_chars also reads "inf" and "nan": only decimal digits, ".", signs
  // and an exponent pass.
  for (char c : *body) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  }
  double value = 0;
  const char* last = body->data() + body->size();
  const auto [end, ec] = std::from_chars(body->data(), last, value);
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> ParseServerInteger(std::string_view text) {
  const auto body = Unsigned(text);
  if (!body) return std::nullopt;
  long long value = 0;
  const char* last = body->data() + body->size();
  const auto [end, ec] = std::from_chars(body->data(), last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace protocol
