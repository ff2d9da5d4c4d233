// FrameStats: order statistics of per-frame costs for the timedemo's report.
#pragma once

#include <cstdint>
#include <span>

namespace game {

struct FrameStats {
  double p50Us = 0.0;
  double p99Us = 0.0;
  double maxUs = 0.0;

  // Nearest-rank percentiles of `ns` (nanoseconds), reported in microseconds.
  // `scratch` must hold ns.size() values; it is overwritten (no allocation
  // here, so the summary can run between frames). Empty input gives zeros.
  static FrameStats Of(std::span<const std::int64_t> ns, std::span<std::int64_t> scratch);
};

}  // namespace game
