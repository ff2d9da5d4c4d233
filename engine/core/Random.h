// The one seedable random generator, so tests and benchmark runs repeat.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x1D2Au) : gen_(seed) {}

  void Seed(std::uint64_t seed) { gen_.seed(seed); }

  // Uniform float in [min, max], both ends included. Returns min when max <= min.
  float Range(float min, float max);
  // Uniform integer in [min, max): the upper end is excluded. Returns min when max <= min.
  int Range(int min, int max);
  // Uniform float in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
