/*
 * Float and integer draws share one generator, so a draw changes what later ones return until the
 * generator is reseeded.
 */
#include "engine/core/Random.h"

#include <array>
#include <span>

#include "engine/base/SecureRandom.h"

namespace engine {

float Random::Range(float min, float max) {
  // Written as a negation so that a NaN bound also returns min.
  if (!(max > min)) return min;
  // 24 random bits over 2^24 - 1 steps reach both ends exactly.
  constexpr std::uint32_t kSteps = (1u << 24) - 1u;
  const auto bits = static_cast<std::uint32_t>(gen_() >> 40);
  const float u = static_cast<float>(bits) / static_cast<float>(kSteps);
  const float v = min + (max - min) * u;
  return v > max ? max : (v < min ? min : v);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // The distribution includes both ends, hence max - 1: Range(0, 3) gives 0, 1 or 2.
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(gen_);
}

std::uint64_t Random::BeginRun() {
  std::uint64_t seed = 0;
  if (hasPinned_) {
    seed = pinned_;
    hasPinned_ = false;
  } else if (seeded_) {
    seed = gen_();
  } else {
    std::array<std::uint8_t, 8> bytes{};
    if (crypto::FillSecureRandom(std::span<std::uint8_t>(bytes))) {
      for (const std::uint8_t b : bytes) seed = (seed << 8) | b;
    } else {
      seed = gen_();  // no system source: still a different run each time
    }
  }
  // Seed also sets seeded_, so later unpinned runs draw their seed from this generator.
  Seed(seed);
  runSeed_ = seed;
  ++runCount_;
  return seed;
}

}  // namespace engine
