// AdMode: how the house-ad service behaves, chosen with `--ads MODE` by
// testers and tests. The game cannot tell the modes apart except through the
// service's answers.
#pragma once

#include <optional>
#include <string_view>

namespace engine::ads {

enum class AdMode {
  kNormal,  // placements load after a few seconds; videos run their full length
  kOff,     // no placement ever becomes ready
  kFail,    // placements become ready, but every show reports failed
  kQuick,   // placements load and videos end within a second or so
};

// "normal", "off", "fail" or "quick"; anything else gives nothing.
std::optional<AdMode> ParseAdMode(std::string_view text);
const char* AdModeName(AdMode mode);

// Unscaled seconds of the house service in each mode.
struct HouseAdTiming {
  float loadSeconds = 2.0f;       // from initialization, or the end of a show, until a placement is ready
  float videoSeconds = 12.0f;     // length of a video
  float skippableAfter = 5.0f;    // the skip button appears this long into a video
};
HouseAdTiming TimingFor(AdMode mode);

}  // namespace engine::ads
