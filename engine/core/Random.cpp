/*
 * Draws floats and integers from one seeded generator, so results depend on the order of calls; an
 * empty range draws nothing.
 */
#include "engine/core/Random.h"

namespace engine {

float Random::Range(float min, float max) {
  if (!(max > min)) return min;
  // 24 random bits over 2^24 - 1 steps reach both ends exactly.
  constexpr std::uint32_t kSteps = (1u << 24) - 1u;
  const auto bits = static_cast<std::uint32_t>(gen_() >> 40);
  const float u = static_cast<float>(bits) / static_cast<float>(kSteps);
  const float v = min + (max - min) * u;
  // Rounding in the line above can carry v just past an end.
  return v > max ? max : (v < min ? min : v);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(gen_);
}

}  // namespace engine
