// The one seedable random generator, so tests and benchmark runs repeat.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x1D2Au) : gen_(seed) {}

  void Seed(std::uint64_t seed) {
    gen_.seed(seed);
    seeded_ = true;
  }
  // Whether Seed was called (the app's --seed, a test, a run).
  bool seeded() const { return seeded_; }

  // Starts the generator afresh for a new run and returns the run's seed, so
  // that a run is a function of its seed and its inputs whatever was drawn
  // before it: the seed pinned by PinNextRunSeed (a replay) if any, else the
  // next draw of this generator when it was seeded (repeatable runs for
  // tests and the timedemo), else a fresh seed from the operating system.
  std::uint64_t BeginRun();
  void PinNextRunSeed(std::uint64_t seed) {
    pinned_ = seed;
    hasPinned_ = true;
  }
  // The seed of the latest BeginRun (0 before the first), and how many runs
  // began so far.
  std::uint64_t runSeed() const { return runSeed_; }
  std::uint64_t runCount() const { return runCount_; }

  // Uniform float in [min, max], both ends included. Returns min when max <= min.
  float Range(float min, float max);
  // Uniform integer in [min, max): the upper end is excluded. Returns min when max <= min.
  int Range(int min, int max);
  // Uniform float in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
  bool seeded_ = false;
  bool hasPinned_ = false;
  std::uint64_t pinned_ = 0;
  std::uint64_t runSeed_ = 0;
  std::uint64_t runCount_ = 0;
};

}  // namespace engine
