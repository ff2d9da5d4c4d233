// Building blocks of the build-time sound synthesizer: a seeded noise source,
// a state-variable filter, wavetable oscillators, a small reverb, level and
// fade helpers and a 16-bit mono WAV writer. Standard library only; every
// sound is a pure function of its fixed seed, so builds are reproducible.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
// Peak level every sound is normalized to: -3 dBFS.
inline const float kPeak = static_cast<float>(std::pow(10.0, -3.0 / 20.0));

using Buffer = std::vector<float>;

inline std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }
inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// xorshift32: small, fast, and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t NextU32() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [0, 1).
  float Uniform() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  // Uniform white noise in [-1, 1).
  float Noise() { return 2.0f * Uniform() - 1.0f; }

 private:
  std::uint32_t state_;
};

// Topology-preserving state-variable filter (trapezoidal integration): stable
// under per-sample cutoff sweeps. Low, band and high outputs of one step.
class Svf {
 public:
  struct Out {
    float low, band, high;
  };
  void Set(double cutoffHz, double q) {
    const double fc = std::fmin(cutoffHz, 0.45 * kRate);
    g_ = std::tan(kPi * fc / kRate);
    k_ = 1.0 / q;
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
  }
  Out Step(float x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k_ * v1 - v2)};
  }

 private:
  double g_ = 0.0, k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
  double ic1_ = 0.0, ic2_ = 0.0;
};

// One cycle of a waveform made of the given harmonic amplitudes, read with
// linear interpolation. Band-limited as long as (harmonics × frequency) stays
// below Nyquist, which the instruments respect.
class Wavetable {
 public:
  explicit Wavetable(const std::vector<float>& harmonics) : table_(kSize + 1) {
    for (std::size_t i = 0; i < kSize; ++i) {
      double v = 0.0;
      for (std::size_t h = 0; h < harmonics.size(); ++h) {
        v += harmonics[h] * std::sin(kTwoPi * static_cast<double>((h + 1) * i) / kSize);
      }
      table_[i] = static_cast<float>(v);
    }
    table_[kSize] = table_[0];
  }
  // `phase` in cycles (any real; only the fraction matters).
  float At(double phase) const {
    const double frac = phase - std::floor(phase);
    const double pos = frac * kSize;
    const std::size_t i = static_cast<std::size_t>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(i));
    return table_[i] + (table_[i + 1] - table_[i]) * t;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  std::vector<float> table_;
};

// Adds `v` at `index`; in a looping buffer the index wraps around so a note's
// tail that runs past the end sounds at the start, which makes the loop seamless.
inline void AddAt(Buffer& out, std::size_t index, float v, bool wrap) {
  if (index < out.size()) {
    out[index] += v;
  } else if (wrap && !out.empty()) {
    out[index % out.size()] += v;
  }
}

// Mono reverb after the Schroeder/Moorer design: eight damped feedback combs
// in parallel, then four allpasses in series. Returns only the wet signal.
Buffer Reverb(const Buffer& in, float roomFeedback, float damping);

// Reverb for a loop: the effect runs over two passes of the loop and keeps
// the second, so the tail of the end is already present at the start.
// `wet` is the level of the reverb added to the dry signal.
void AddLoopReverb(Buffer& loop, float roomFeedback, float damping, float wet);
// Reverb for a one-off sound: the buffer grows by `tailSeconds` for the tail.
void AddReverb(Buffer& sound, float roomFeedback, float damping, float wet, double tailSeconds);

// Scales so the largest sample magnitude is `peak`.
void Normalize(Buffer& sound, float peak = kPeak);
// Raised-cosine fades at both ends, so a sound never starts or stops with a click.
void Fade(Buffer& sound, double inSeconds, double outSeconds);

// Writes 16-bit PCM mono at kRate. Samples are clamped to [-1, 1]. Writes a
// temporary file and renames it, so a failed build never leaves half a file.
bool WriteWav(const std::string& path, const Buffer& sound);

}  // namespace sounds
