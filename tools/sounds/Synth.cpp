/*
 * Finishes a float buffer as a sound: adds room echo, sets the level, smooths the ends and writes
 * the file. AddLoopReverb and AddReverb both run their input through Reverb, which builds fresh
 * delay lines on each call, so no echo leaks from one sound into the next. Normalize belongs after
 * the reverb, because the added echoes change the peak.
 */
#include "tools/sounds/Synth.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace sounds {

namespace {

// The line is a ring: pos_ marks the oldest sample, read before it is overwritten, so the delay is
// exactly the line's length. That length must not be zero, since Step takes a remainder by it.
class Comb {
 public:
  Comb(std::size_t delay, float feedback, float damping)
      : line_(delay, 0.0f), feedback_(feedback), damping_(damping) {}
  float Step(float x) {
    const float y = line_[pos_];
    // One-pole lowpass in the loop: highs die faster, as in a real room.
    store_ = y * (1.0f - damping_) + store_ * damping_;
    // The lowpass passes steady levels unchanged, so feedback_ must stay below 1 for echoes to die
    // out. At 0.86, low tones keep about 0.22 of their level after ten rounds.
    line_[pos_] = x + store_ * feedback_;
    pos_ = (pos_ + 1) % line_.size();
    return y;
  }

 private:
  std::vector<float> line_;
  std::size_t pos_ = 0;
  float feedback_, damping_, store_ = 0.0f;
};

class Allpass {
 public:
  explicit Allpass(std::size_t delay) : line_(delay, 0.0f) {}
  float Step(float x) {
    const float buffered = line_[pos_];
    // A single 1 comes out as -1 at once, then as 1, 0.5, 0.25 and so on, one delay apart.
    const float y = buffered - x;
    line_[pos_] = x + buffered * 0.5f;
    pos_ = (pos_ + 1) % line_.size();
    return y;
  }

 private:
  std::vector<float> line_;
  std::size_t pos_ = 0;
};

// Shifting gives low byte first on any host: 44100 in four bytes is 44 AC 00 00 in hex.
void PutLe(std::ofstream& f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

Buffer Reverb(const Buffer& in, float roomFeedback, float damping) {
  // Mutually prime delays (samples at 44.1 kHz) so the echoes never line up.
  static constexpr std::array<std::size_t, 8> kCombs{1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116};
  static constexpr std::array<std::size_t, 4> kAllpasses{556, 441, 341, 225};
  std::vector<Comb> combs;
  for (std::size_t d : kCombs) combs.emplace_back(d, roomFeedback, damping);
  std::vector<Allpass> allpasses;
  for (std::size_t d : kAllpasses) allpasses.emplace_back(d);

  // The result is as long as the input, so a caller that wants the tail must append silence first.
  Buffer out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // One eighth each, because eight comb outputs are summed.
    const float x = in[i] * 0.125f;
    float acc = 0.0f;
    for (Comb& c : combs) acc += c.Step(x);
    for (Allpass& a : allpasses) acc = a.Step(acc);
    out[i] = acc;
  }
  return out;
}

void AddLoopReverb(Buffer& loop, float roomFeedback, float damping, float wet) {
  Buffer twice(loop.size() * 2);
  std::copy(loop.begin(), loop.end(), twice.begin());
  std::copy(loop.begin(), loop.end(), twice.begin() + static_cast<std::ptrdiff_t>(loop.size()));
  const Buffer tail = Reverb(twice, roomFeedback, damping);
  // The first pass only fills the delay lines.
  for (std::size_t i = 0; i < loop.size(); ++i) loop[i] += wet * tail[loop.size() + i];
}

void AddReverb(Buffer& sound, float roomFeedback, float damping, float wet, double tailSeconds) {
  sound.resize(sound.size() + Samples(tailSeconds), 0.0f);
  const Buffer tail = Reverb(sound, roomFeedback, damping);
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] += wet * tail[i];
}

void Normalize(Buffer& sound, float peak) {
  float max = 0.0f;
  for (float s : sound) max = std::max(max, std::fabs(s));
  // Silent or empty input stays as it is, avoiding a division by zero.
  if (max <= 0.0f) return;
  const float gain = peak / max;
  for (float& s : sound) s *= gain;
}

void Fade(Buffer& sound, double inSeconds, double outSeconds) {
  const std::size_t n = sound.size();
  // Capped at the sound's length to keep indexes in range. If the fades overlap, their gains
  // multiply.
  const std::size_t fadeIn = std::min(n, Samples(inSeconds));
  const std::size_t fadeOut = std::min(n, Samples(outSeconds));
  for (std::size_t i = 0; i < fadeIn; ++i) {
    sound[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fadeIn)));
  }
  for (std::size_t i = 0; i < fadeOut; ++i) {
    // i = 0 is the very last sample, which ends at exactly zero.
    sound[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fadeOut)));
  }
}

bool WriteWav(const std::string& path, const Buffer& sound) {
  const std::string temp = path + ".tmp";
  {
    // The inner block closes the file before the rename, which some systems refuse on an open
    // file.
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(sound.size() * 2);
    f.write("RIFF", 4);
    // Counts what follows this field: the 44-byte header less its first 8, plus the samples.
    PutLe(f, 36 + dataBytes, 4);
    f.write("WAVE", 4);
    f.write("fmt ", 4);
    PutLe(f, 16, 4);                // fmt chunk size
    PutLe(f, 1, 2);                 // PCM
    PutLe(f, 1, 2);                 // mono
    PutLe(f, kRate, 4);             // sample rate
    PutLe(f, kRate * 2, 4);         // bytes per second
    PutLe(f, 2, 2);                 // block align
    PutLe(f, 16, 2);                // bits per sample
    f.write("data", 4);
    PutLe(f, dataBytes, 4);
    for (float s : sound) {
      const float c = std::clamp(s, -1.0f, 1.0f);
      const auto v = static_cast<std::int16_t>(std::lround(c * 32767.0f));
      PutLe(f, static_cast<std::uint16_t>(v), 2);
    }
    // Stream errors stick, so this one check also catches earlier failed writes, before path is
    // touched.
    if (!f.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace sounds
