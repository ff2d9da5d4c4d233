#include "game/bench/FrameStats.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace game {
namespace {

// The nearest-rank percentile of sorted values: the smallest value that at
// least `p` percent of the values do not exceed.
std::int64_t Rank(std::span<const std::int64_t> sorted, double p) {
  const auto n = static_cast<double>(sorted.size());
  auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * n));
  rank = std::clamp<std::size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

}  // namespace

FrameStats FrameStats::Of(std::span<const std::int64_t> ns, std::span<std::int64_t> scratch) {
  assert(scratch.size() >= ns.size());
  if (ns.empty() || scratch.size() < ns.size()) return {};
  auto sorted = scratch.first(ns.size());
  std::copy(ns.begin(), ns.end(), sorted.begin());
  std::sort(sorted.begin(), sorted.end());
  FrameStats s;
  s.p50Us = static_cast<double>(Rank(sorted, 50.0)) / 1000.0;
  s.p99Us = static_cast<double>(Rank(sorted, 99.0)) / 1000.0;
  s.maxUs = static_cast<double>(sorted.back()) / 1000.0;
  return s;
}

}  // namespace game
