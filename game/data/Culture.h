// Text forms of the player record's stored values. The device's current
// culture is the invariant culture everywhere: "." as the decimal point, no
// group separators, dates as MM/dd/yyyy HH:mm:ss. Writing uses the shortest
// text that reads back to the same value; reading is strict: the whole text
// must be one value of the type (no white space, no trailing characters), and
// numbers must be finite.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/DateTime.h"

namespace game::culture {

std::string FormatDouble(double value);  // 1500 → "1500", 100000 → "100000", 182.5 → "182.5"
std::optional<double> ParseDouble(std::string_view text);

std::string FormatFloat(float value);  // the same forms, as the shortest text that reads back as the same float
std::optional<float> ParseFloat(std::string_view text);

std::string FormatInt(int value);
std::optional<int> ParseInt(std::string_view text);

std::string FormatBool(bool value);  // "True" / "False"
std::optional<bool> ParseBool(std::string_view text);  // "true"/"false" in any letter case

// "MM/dd/yyyy HH:mm:ss"; fractions of a second are dropped.
std::string FormatDate(const engine::DateTime& value);
// Exactly that pattern (two-digit fields, four-digit year) and a real date.
std::optional<engine::DateTime> ParseDate(std::string_view text);

// The date without its fraction of a second: what a date reads back as.
engine::DateTime TruncateToSeconds(const engine::DateTime& value);

}  // namespace game::culture
