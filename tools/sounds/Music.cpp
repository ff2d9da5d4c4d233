// Music: two looping tracks and the ad jingle. The tempos are chosen so a
// beat is a whole number of samples (84 BPM = 31500, 126 BPM = 21000), which
// keeps every note on the sample grid and the loop length exact. Notes that
// ring past the end wrap to the start, and the reverb runs over two passes,
// so the last sample flows into the first.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tools/sounds/Instruments.h"
#include "tools/sounds/Recipes.h"

namespace sounds {

namespace {

class Grid {
 public:
  explicit Grid(std::size_t samplesPerBeat) : spb_(samplesPerBeat) {}
  std::size_t At(double beat) const { return static_cast<std::size_t>(std::lround(beat * static_cast<double>(spb_))); }
  double Seconds(double beats) const { return beats * static_cast<double>(spb_) / kRate; }
  std::size_t Length(int bars) const { return static_cast<std::size_t>(bars) * 4 * spb_; }

 private:
  std::size_t spb_;
};

struct Chord {
  int bass;                 // MIDI note of the bass root
  std::array<int, 4> tones;  // pad / arpeggio voicing
};

struct MelodyNote {
  double beat;    // from the start of the bar
  double length;  // in beats
  int midi;
};

// Rotates a loop so it starts at its quietest sample within a few
// milliseconds of the downbeat. A rotated loop is still the same loop, but
// the very first play no longer starts on a reverb tail with an audible step.
void RotateToQuietStart(Buffer& loop) {
  const std::size_t n = loop.size();
  const std::size_t before = Samples(0.045), after = Samples(0.004);
  std::size_t best = 0;
  for (std::size_t k = n - before; k != after; k = (k + 1) % n) {
    if (std::fabs(loop[k]) < std::fabs(loop[best])) best = k;
  }
  std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(best), loop.end());
}

void Mix(Buffer& into, const Buffer& bus, float gain) {
  for (std::size_t i = 0; i < into.size(); ++i) into[i] += gain * bus[i];
}

}  // namespace

Buffer MusicMenu() {
  const Grid g(31500);
  constexpr int kBars = 8;
  const std::size_t length = g.Length(kBars);
  // Cmaj7 Am7 Fmaj7 G6 | Cmaj7 Em7 Fmaj7 Gsus4.
  const std::array<Chord, kBars> chords{{
      {48, {60, 64, 67, 71}},
      {45, {57, 60, 64, 67}},
      {41, {53, 57, 60, 64}},
      {43, {55, 59, 62, 64}},
      {48, {60, 64, 67, 71}},
      {40, {55, 59, 62, 64}},
      {41, {53, 57, 60, 64}},
      {43, {55, 60, 62, 67}},
  }};
  const std::array<std::vector<MelodyNote>, kBars> melody{{
      {{0, 1.5, 76}, {1.5, 0.5, 74}, {2, 2, 72}},
      {{0, 1, 69}, {1, 1, 72}, {2, 1.5, 76}, {3.5, 0.5, 74}},
      {{0, 1.5, 72}, {1.5, 0.5, 69}, {2, 1, 72}, {3, 1, 77}},
      {{0, 2, 76}, {2, 2, 74}},
      {{0, 1.5, 79}, {1.5, 0.5, 76}, {2, 1, 79}, {3, 1, 81}},
      {{0, 1.5, 83}, {1.5, 0.5, 79}, {2, 2, 76}},
      {{0, 1, 81}, {1, 1, 79}, {2, 1, 76}, {3, 1, 72}},
      {{0, 2.5, 74}},
  }};
  // Arpeggio order over the four chord tones, one per eighth note.
  constexpr std::array<int, 8> kArp{0, 2, 1, 3, 2, 1, 3, 1};

  Buffer pads(length, 0.0f), keys(length, 0.0f), bass(length, 0.0f), lead(length, 0.0f);
  for (int bar = 0; bar < kBars; ++bar) {
    const double b0 = bar * 4.0;
    const Chord& c = chords[static_cast<std::size_t>(bar)];
    for (int tone : c.tones) Pad(pads, {g.At(b0), g.Seconds(3.6), static_cast<double>(tone), 0.5f}, true);
    Bass(bass, {g.At(b0), g.Seconds(1.8), static_cast<double>(c.bass), 0.9f}, true);
    Bass(bass, {g.At(b0 + 2), g.Seconds(1.6), static_cast<double>(c.bass + 7), 0.7f}, true);
    for (int e = 0; e < 8; ++e) {
      const int tone = c.tones[static_cast<std::size_t>(kArp[static_cast<std::size_t>(e)])];
      const float vel = (e % 2 == 0 ? 0.55f : 0.4f);
      EPiano(keys, {g.At(b0 + e * 0.5), g.Seconds(0.45), static_cast<double>(tone), vel}, true);
    }
    for (const MelodyNote& m : melody[static_cast<std::size_t>(bar)]) {
      Flute(lead, {g.At(b0 + m.beat), g.Seconds(m.length * 0.95), static_cast<double>(m.midi), 0.8f}, true);
    }
  }
  Buffer out(length, 0.0f);
  Mix(out, pads, 0.28f);
  Mix(out, keys, 0.22f);
  Mix(out, bass, 0.45f);
  Mix(out, lead, 0.42f);
  AddLoopReverb(out, 0.86f, 0.35f, 0.55f);
  RotateToQuietStart(out);
  Normalize(out);
  return out;
}

Buffer MusicRun() {
  const Grid g(21000);
  constexpr int kBars = 12;
  const std::size_t length = g.Length(kBars);
  // G D Em C, three times.
  const std::array<Chord, 4> chords{{
      {43, {55, 59, 62, 67}},
      {38, {54, 57, 62, 66}},
      {40, {55, 59, 64, 67}},
      {36, {55, 60, 64, 67}},
  }};
  // Lead phrases per chord, in eighth notes: position, length, pitch.
  struct Eighth {
    int at, len, midi;
  };
  using Phrase = std::array<std::vector<Eighth>, 4>;
  const Phrase phraseA{{
      {{0, 1, 79}, {1, 1, 83}, {2, 2, 86}, {4, 1, 83}, {5, 1, 86}, {6, 2, 88}},
      {{0, 1, 86}, {1, 1, 81}, {2, 2, 78}, {4, 2, 81}, {6, 2, 74}},
      {{0, 1, 79}, {1, 1, 83}, {2, 2, 88}, {4, 1, 86}, {5, 1, 83}, {6, 2, 79}},
      {{0, 2, 76}, {2, 2, 79}, {4, 1, 81}, {5, 1, 79}, {6, 2, 76}},
  }};
  const Phrase phraseB{{
      {{0, 2, 86}, {3, 1, 88}, {4, 1, 86}, {5, 1, 83}, {6, 2, 81}},
      {{0, 2, 78}, {3, 1, 81}, {4, 2, 86}, {6, 2, 81}},
      {{0, 2, 83}, {3, 1, 86}, {4, 2, 88}, {6, 2, 91}},
      {{0, 3, 88}, {3, 1, 86}, {4, 2, 84}, {6, 2, 83}},
  }};
  const Phrase phraseEnd{{
      phraseA[0],
      phraseA[1],
      phraseA[2],
      {{0, 2, 76}, {2, 2, 79}, {4, 2, 81}},
  }};
  const std::array<const Phrase*, 3> passes{&phraseA, &phraseB, &phraseEnd};

  Rng rng(0x5EED0100u);
  Buffer drums(length, 0.0f), bass(length, 0.0f), stabs(length, 0.0f), lead(length, 0.0f);
  for (int bar = 0; bar < kBars; ++bar) {
    const double b0 = bar * 4.0;
    const Chord& c = chords[static_cast<std::size_t>(bar % 4)];
    const Phrase& phrase = *passes[static_cast<std::size_t>(bar / 4)];
    const bool lastBar = bar == kBars - 1;
    for (int beat = 0; beat < 4; ++beat) {
      const double b = b0 + beat;
      Kick(drums, g.At(b), 1.0f, true);
      if (beat % 2 == 1 && !(lastBar && beat == 3)) Snare(drums, g.At(b), 0.55f, rng, true);
      Hat(drums, g.At(b + 0.5), 0.32f, beat == 3 && bar % 2 == 1, rng, true);
      Hat(drums, g.At(b + 0.25), 0.12f, false, rng, true);
      Hat(drums, g.At(b + 0.75), 0.12f, false, rng, true);
      // Off-beat chord stabs give the tune its bounce.
      for (int tone : c.tones) {
        EPiano(stabs, {g.At(b + 0.5), g.Seconds(0.2), static_cast<double>(tone), 0.3f}, true);
      }
    }
    if (lastBar) {
      // A short snare fill on the last beat leads back into the top.
      for (int s = 0; s < 4; ++s) Snare(drums, g.At(b0 + 3 + s * 0.25), 0.3f + 0.1f * s, rng, true);
    }
    // Octave-jumping eighth-note bass.
    for (int e = 0; e < 8; ++e) {
      const int note = c.bass + (e % 2 == 1 ? 12 : 0);
      Bass(bass, {g.At(b0 + e * 0.5), g.Seconds(0.32), static_cast<double>(note), e % 2 == 0 ? 0.9f : 0.6f}, true);
    }
    for (const Eighth& n : phrase[static_cast<std::size_t>(bar % 4)]) {
      Pluck(lead, {g.At(b0 + n.at * 0.5), g.Seconds(n.len * 0.5 * 0.85), static_cast<double>(n.midi), 0.7f}, true);
    }
  }
  // Reverb on the melodic parts only; drums and bass stay dry and punchy.
  Buffer wet(length, 0.0f);
  Mix(wet, stabs, 0.3f);
  Mix(wet, lead, 0.38f);
  AddLoopReverb(wet, 0.8f, 0.4f, 0.35f);
  Buffer out(length, 0.0f);
  Mix(out, wet, 1.0f);
  Mix(out, drums, 0.5f);
  Mix(out, bass, 0.38f);
  RotateToQuietStart(out);
  Normalize(out);
  return out;
}

Buffer AdJingle() {
  Buffer out(Samples(3.0), 0.0f);
  // Up the C major arpeggio, then IV - V - I with a bright bell on top.
  const double step = 0.12;
  const std::array<int, 4> run{72, 76, 79, 84};
  for (std::size_t k = 0; k < run.size(); ++k) {
    EPiano(out, {Samples(k * step), 0.2, static_cast<double>(run[k]), 0.7f}, false);
    Bell(out, {Samples(k * step), 0.2, static_cast<double>(run[k] + 12), 0.25f}, false, 0.15);
  }
  const std::array<std::array<int, 4>, 3> cadence{{{53, 65, 69, 72}, {55, 67, 71, 74}, {48, 64, 67, 72}}};
  const std::array<double, 3> at{0.6, 0.9, 1.2};
  const std::array<double, 3> hold{0.22, 0.22, 1.2};
  for (std::size_t k = 0; k < cadence.size(); ++k) {
    for (int tone : cadence[k]) {
      EPiano(out, {Samples(at[k]), hold[k], static_cast<double>(tone), 0.5f}, false);
    }
    Bass(out, {Samples(at[k]), hold[k], static_cast<double>(cadence[k][0] - 12), 0.6f}, false);
  }
  Bell(out, {Samples(1.2), 1.0, 88.0, 0.45f}, false, 0.5);
  Bell(out, {Samples(1.32), 1.0, 91.0, 0.35f}, false, 0.5);
  AddReverb(out, 0.82f, 0.35f, 0.4f, 0.0);
  Normalize(out);
  Fade(out, 0.002, 0.6);
  return out;
}

}  // namespace sounds
