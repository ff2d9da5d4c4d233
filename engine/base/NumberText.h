// Number text forms shared by labels, the preference store and the requests
// sent to the score server, so that a value reads the same everywhere.
#pragma once

#include <string>

namespace engine {

// Whole values as plain decimal digits, never an exponent, decimal point or
// group separator (1500 → "1500", 100000 → "100000", -250 → "-250"); any
// other value in the shortest text that reads back to the same value
// (182.5 → "182.5", 0.1 → "0.1"). Infinities and NaN print as "inf"/"nan"
// and are never produced by the game's own values.
std::string FormatShortest(double value);
std::string FormatShortest(float value);

}  // namespace engine
