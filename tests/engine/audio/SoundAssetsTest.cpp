// The sounds synthesized at build time: readable WAV files of the expected
// format and length, at a sane level, audible, free of clicks at their ends,
// and (for the music) seamless loops without gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/Config.h"

namespace {

struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<float> samples;  // -1..1
  std::vector<std::int16_t> raw;
  double seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0.0; }
};

std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Reads a RIFF/WAVE file chunk by chunk (unknown chunks are skipped).
std::optional<Wav> ReadWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  Wav w;
  bool haveData = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = Le(b, at + 4, 4);
    const std::size_t body = at + 8;
    if (body + size > b.size()) return std::nullopt;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      w.format = static_cast<int>(Le(b, body, 2));
      w.channels = static_cast<int>(Le(b, body + 2, 2));
      w.rate = static_cast<int>(Le(b, body + 4, 4));
      w.bits = static_cast<int>(Le(b, body + 14, 2));
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      for (std::size_t i = body; i + 1 < body + size; i += 2) {
        const auto s = static_cast<std::int16_t>(Le(b, i, 2));
        w.raw.push_back(s);
        w.samples.push_back(static_cast<float>(s) / 32768.0f);
      }
      haveData = true;
    }
    at = body + size + (size & 1);
  }
  if (!haveData) return std::nullopt;
  return w;
}

double Rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
  double sum = 0.0;
  const std::size_t end = std::min(s.size(), from + count);
  for (std::size_t i = from; i < end; ++i) sum += static_cast<double>(s[i]) * s[i];
  return end > from ? std::sqrt(sum / static_cast<double>(end - from)) : 0.0;
}

float MaxStep(const std::vector<float>& s, std::size_t from, std::size_t count) {
  float m = 0.0f;
  for (std::size_t i = from + 1; i < from + count && i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
  return m;
}

struct Expected {
  const char* name;
  double minSeconds, maxSeconds;
  bool loop;
};

const Expected kSounds[] = {
    {"CatPurr", 1.4, 1.8, false},     {"CatPurrShort", 0.4, 0.6, false}, {"Jump", 0.2, 0.3, false},
    {"Landing", 0.1, 0.2, false},     {"Ducking", 0.2, 0.3, false},      {"CrunchLong", 0.3, 0.4, false},
    {"CrunchShort", 0.08, 0.16, false}, {"Click", 0.02, 0.1, false},     {"Confirm", 0.25, 0.7, false},
    {"AdJingle", 2.5, 3.5, false},    {"MusicMenu", 20.0, 30.0, true},   {"MusicRun", 20.0, 30.0, true},
};

void PrintTo(const Expected& e, std::ostream* os) { *os << e.name; }

class SoundAsset : public ::testing::TestWithParam<Expected> {};

TEST_P(SoundAsset, IsAnAudibleCleanSoundOfTheRightLength) {
  const Expected& e = GetParam();
  const std::string path = std::string(game::config::kBuildAssetDir) + "/sounds/" + e.name + ".wav";
  const std::optional<Wav> wav = ReadWav(path);
  ASSERT_TRUE(wav) << "missing or unreadable: " << path;
  EXPECT_EQ(wav->format, 1);  // PCM
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->rate, 44100);
  EXPECT_EQ(wav->bits, 16);
  EXPECT_GE(wav->seconds(), e.minSeconds);
  EXPECT_LE(wav->seconds(), e.maxSeconds);

  const auto [lo, hi] = std::minmax_element(wav->raw.begin(), wav->raw.end());
  EXPECT_GT(*lo, -32768) << "clipped";
  EXPECT_LT(*hi, 32767) << "clipped";
  float peak = 0.0f;
  for (float s : wav->samples) peak = std::max(peak, std::fabs(s));
  const double peakDb = 20.0 * std::log10(peak);
  EXPECT_GT(peakDb, -4.5);
  EXPECT_LT(peakDb, -1.5);
  EXPECT_GT(Rms(wav->samples, 0, wav->samples.size()), 0.02) << "too quiet to hear";

  const std::vector<float>& s = wav->samples;
  const std::size_t n = s.size();
  if (!e.loop) {
    // Faded ends: no step from or to silence.
    EXPECT_LT(std::fabs(s.front()), 0.005f);
    EXPECT_LT(std::fabs(s.back()), 0.005f);
    return;
  }
  // A seamless loop: the step from the last sample to the first is no larger
  // than the steps around it, and the level carries straight across.
  const std::size_t window = 441;  // 10 ms
  const float seam = std::fabs(s.front() - s.back());
  const float around = std::max(MaxStep(s, n - window, window), MaxStep(s, 0, window));
  EXPECT_LE(seam, 1.5f * around + 1e-4f);
  const double endRms = Rms(s, n - 5 * window, 5 * window);
  const double startRms = Rms(s, 0, 5 * window);
  EXPECT_GT(endRms, 0.01);
  EXPECT_GT(startRms, 0.01);
  EXPECT_LT(std::max(endRms, startRms) / std::min(endRms, startRms), 3.0);
  // The very first play must not start on a step either.
  EXPECT_LT(std::fabs(s.front()), 0.01f);
  // Music never drops out: every second of it sounds.
  for (std::size_t at = 0; at + 44100 <= n; at += 44100) {
    EXPECT_GT(Rms(s, at, 44100), 0.03) << "quiet second at " << at / 44100;
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, SoundAsset, ::testing::ValuesIn(kSounds),
                         [](const ::testing::TestParamInfo<Expected>& p) { return std::string(p.param.name); });

}  // namespace
