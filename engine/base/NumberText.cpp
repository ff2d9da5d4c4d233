#include "engine/base/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace engine {
namespace {

template <class T>
std::string Shortest(T value) {
  // A whole double can need 309 digits in fixed form (DBL_MAX).
  std::array<char, 400> buf;
  // std::to_chars without a format picks the shorter of fixed and
  // scientific, which turns 100000 into "1e+05": whole values take the fixed
  // form, still the shortest that round-trips.
  const bool whole = std::isfinite(value) && std::trunc(value) == value;
  const auto [end, ec] = whole ? std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed)
                               : std::to_chars(buf.data(), buf.data() + buf.size(), value);
  if (ec != std::errc()) return "0";  // cannot happen: the buffer fits any value
  return std::string(buf.data(), end);
}

}  // namespace

std::string FormatShortest(double value) { return Shortest(value); }
std::string FormatShortest(float value) { return Shortest(value); }

}  // namespace engine
