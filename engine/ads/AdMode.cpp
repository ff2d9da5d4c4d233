/*
 * Maps command-line text to ad modes, modes and show results to their names, and a mode to the
 * house ad's timings.
 */
#include "engine/ads/AdMode.h"

#include "engine/ads/AdService.h"

namespace engine::ads {

std::optional<AdMode> ParseAdMode(std::string_view text) {
  if (text == "normal") return AdMode::kNormal;
  if (text == "off") return AdMode::kOff;
  if (text == "fail") return AdMode::kFail;
  if (text == "quick") return AdMode::kQuick;
  return std::nullopt;
}

const char* AdModeName(AdMode mode) {
  switch (mode) {
    case AdMode::kNormal:
      return "normal";
    case AdMode::kOff:
      return "off";
    case AdMode::kFail:
      return "fail";
    case AdMode::kQuick:
      return "quick";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn about a mode without a name.
  return "normal";
}

HouseAdTiming TimingFor(AdMode mode) {
  HouseAdTiming t;
  // Other modes keep the struct's defaults; quick allows a skip halfway through its one-second
  // video.
  if (mode == AdMode::kQuick) {
    t.loadSeconds = 0.5f;
    t.videoSeconds = 1.0f;
    t.skippableAfter = 0.5f;
  }
  return t;
}

const char* ShowResultName(ShowResult result) {
  switch (result) {
    case ShowResult::kFinished:
      return "finished";
    case ShowResult::kSkipped:
      return "skipped";
    case ShowResult::kFailed:
      return "failed";
  }
  return "failed";
}

}  // namespace engine::ads
