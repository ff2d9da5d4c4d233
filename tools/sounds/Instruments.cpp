/*
 * Synthesizes the pitched and drum voices sample by sample and mixes them into a caller's buffer
 * through AddAt. Each voice computes a tone or filtered noise from the time since its start and
 * multiplies it by an envelope and the velocity. The pitched voices take a Note and mostly share
 * one shape: a short attack, a hold for the note's length, then a release tail beyond it. The wrap
 * flag goes to AddAt unchanged.
 */
#include "tools/sounds/Instruments.h"

#include <algorithm>
#include <cmath>

namespace sounds {

namespace {

// Gate with a squared linear release after `hold` seconds; 0 when done.
float Release(double t, double hold, double release) {
  // With a hold of 1 s and a release of 0.15 s, t = 1.075 is halfway down: r is 0.5 and the gain
  // 0.25. The square makes the fade flatten out as it nears zero.
  if (t <= hold) return 1.0f;
  const double r = 1.0 - (t - hold) / release;
  return r <= 0.0 ? 0.0f : static_cast<float>(r * r);
}

float Attack(double t, double seconds) {
  if (t >= seconds) return 1.0f;
  // Half a cosine wave from 0 to 1, flat at both ends, so a note starts without a click; halfway
  // through it gives 0.5.
  return static_cast<float>(0.5 - 0.5 * std::cos(kPi * t / seconds));
}

}  // namespace

void EPiano(Buffer& out, const Note& n, bool wrap) {
  const double f = MidiHz(n.midi);
  const double release = 0.15;
  // The release is added to the length, so the tail sounds after the note's nominal end and can
  // overlap the next note.
  const std::size_t count = Samples(n.length + release);
  // The tine partial only while it stays well below Nyquist.
  const double tine = 14.0 * f < 16000.0 ? 0.06 : 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The modulation depth falls from 1.6 towards 0.2, so the strike is bright and the sustain
    // close to a plain sine.
    const double index = 1.4 * std::exp(-t / 0.25) + 0.2;
    const double body = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * f * t));
    // The slight detuning beats slowly against the body: at 440 Hz the copy lies 1.1 Hz higher.
    const double chorus = 0.35 * std::sin(kTwoPi * f * 1.0025 * t);
    const double strike = tine * std::exp(-t / 0.015) * std::sin(kTwoPi * 14.0 * f * t);
    const double env = Attack(t, 0.003) * std::exp(-t / 1.2) * Release(t, n.length, release);
    AddAt(out, n.start + i, static_cast<float>(n.velocity * env * (body + chorus + strike)), wrap);
  }
}

void Flute(Buffer& out, const Note& n, bool wrap) {
  const double f = MidiHz(n.midi);
  const double release = 0.18;
  const std::size_t count = Samples(n.length + release);
  // Seeding from the start position makes a note's breath noise repeat exactly between runs, while
  // notes at different positions get different seeds. A start of 0 gives 17.
  Rng rng(static_cast<std::uint32_t>(n.start * 2654435761u + 17u));
  Svf breath;
  breath.Set(2.0 * f, 3.0);
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Vibrato fades in after the attack, as a player would.
    const double vib = 1.0 + 0.0045 * std::sin(kTwoPi * 5.2 * t) * std::min(1.0, std::max(0.0, (t - 0.15) / 0.3));
    // Phase is summed step by step because the frequency changes; multiplying the current
    // frequency by t would make the pitch swing more and more as t grows.
    phase += f * vib / kRate;
    const double tone = std::sin(kTwoPi * phase) + 0.16 * std::sin(2.0 * kTwoPi * phase) +
                        0.05 * std::sin(3.0 * kTwoPi * phase);
    const double air = 0.25 * breath.Step(rng.Noise()).band;
    // After the attack the level settles from full towards 0.85 while the note is held.
    const double env = Attack(t, 0.07) * (0.85 + 0.15 * std::exp(-t / 0.4)) * Release(t, n.length, release);
    AddAt(out, n.start + i, static_cast<float>(n.velocity * env * (tone + air)), wrap);
  }
}

void Pad(Buffer& out, const Note& n, bool wrap) {
  // Static, so the table is built on the first call and shared by all later notes.
  static const Wavetable soft({1.0f, 0.45f, 0.28f, 0.18f, 0.12f, 0.08f, 0.05f, 0.03f});
  const double f = MidiHz(n.midi);
  const double release = 0.9;
  const std::size_t count = Samples(n.length + release);
  Svf lp;
  lp.Set(1600.0, 0.7);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Two copies, 0.35 percent below and above the pitch, beat against each other: about 3 Hz
    // apart at 440 Hz. The 0.37 offset keeps them from starting in step.
    const double v = soft.At(f * 0.9965 * t) + soft.At(f * 1.0035 * t + 0.37);
    // A note shorter than 0.6 s begins its release while the attack is still rising; the two gains
    // multiply, so the level has no jump.
    const double env = Attack(t, 0.6) * Release(t, n.length, release);
    AddAt(out, n.start + i, static_cast<float>(n.velocity * env * 0.5 * lp.Step(static_cast<float>(v)).low), wrap);
  }
}

void Bass(Buffer& out, const Note& n, bool wrap) {
  const double f = MidiHz(n.midi);
  const double release = 0.07;
  const std::size_t count = Samples(n.length + release);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double p = kTwoPi * f * t;
    const double tone = std::sin(p) + 0.3 * std::sin(2.0 * p) + 0.1 * std::sin(3.0 * p);
    // Eases from full level to 0.55, which leaves a firm start and a steady sustain.
    const double env = Attack(t, 0.006) * (0.55 + 0.45 * std::exp(-t / 0.25)) * Release(t, n.length, release);
    AddAt(out, n.start + i, static_cast<float>(n.velocity * env * tone), wrap);
  }
}

void Pluck(Buffer& out, const Note& n, bool wrap) {
  const double f = MidiHz(n.midi);
  const double release = 0.06;
  const std::size_t count = Samples(n.length + release);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The depth drops from 2.45 to 0.45 within a few tenths of a second, giving a bright pick and
    // a duller ring.
    const double index = 2.0 * std::exp(-t / 0.1) + 0.45;
    const double tone = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * f * t));
    const double env = Attack(t, 0.002) * std::exp(-t / 0.35) * Release(t, n.length, release);
    AddAt(out, n.start + i, static_cast<float>(n.velocity * env * tone), wrap);
  }
}

void Bell(Buffer& out, const Note& n, bool wrap, double decaySeconds) {
  const double f = MidiHz(n.midi);
  // Five decay times bring the level to about 0.7 percent. A decay of 0.12 s therefore lasts 0.6 s
  // even for a note of 0.1 s; length matters only when it is longer than that.
  const double total = std::max(n.length, decaySeconds * 5.0);
  const std::size_t count = Samples(total);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double index = 1.1 * std::exp(-t / 0.2);
    const double tone = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * 2.0 * f * t)) +
                        0.2 * std::exp(-t / 0.08) * std::sin(kTwoPi * 3.0 * f * t);
    // The release covers just the final 40 ms, taking what remains of the ring to zero.
    const double env = Attack(t, 0.0015) * std::exp(-t / decaySeconds) * Release(t, total - 0.04, 0.04);
    AddAt(out, n.start + i, static_cast<float>(n.velocity * env * tone), wrap);
  }
}

void Kick(Buffer& out, std::size_t start, float velocity, bool wrap) {
  // Equals the 0.26 s hold plus the 0.06 s release below; a shorter count would cut the fade off.
  const std::size_t count = Samples(0.32);
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The pitch drops fast from a knock to a round low thump.
    phase += (48.0 + 120.0 * std::exp(-t / 0.028)) / kRate;
    // The pitch starts at 168 Hz and settles near 48 Hz, while this decay outlasts the drop and
    // leaves the low thump.
    const double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.16);
    const double env = Attack(t, 0.0008) * Release(t, 0.26, 0.06);
    AddAt(out, start + i, static_cast<float>(velocity * env * body), wrap);
  }
}

// Draws one noise value per sample from the caller's generator, as Hat does, so the order of hits
// that share a generator affects how each one sounds.
void Snare(Buffer& out, std::size_t start, float velocity, Rng& rng, bool wrap) {
  const std::size_t count = Samples(0.26);
  Svf band;
  band.Set(1900.0, 0.8);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The noise outlasts the 190 Hz tone, whose decay time is less than half as long: the tone
    // gives the knock, the noise the rattle.
    const double noise = band.Step(rng.Noise()).band * 1.6 * std::exp(-t / 0.085);
    const double tone = 0.45 * std::sin(kTwoPi * 190.0 * t) * std::exp(-t / 0.035);
    const double env = Attack(t, 0.001) * Release(t, 0.2, 0.06);
    AddAt(out, start + i, static_cast<float>(velocity * env * (noise + tone)), wrap);
  }
}

void Hat(Buffer& out, std::size_t start, float velocity, bool open, Rng& rng, bool wrap) {
  const double decay = open ? 0.11 : 0.022;
  // A closed hat lasts 0.11 s and an open one 0.55 s. No release is needed, as five decay times
  // already leave under one percent of the level.
  const std::size_t count = Samples(decay * 5.0);
  Svf high;
  high.Set(7500.0, 0.9);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = Attack(t, 0.0005) * std::exp(-t / decay);
    AddAt(out, start + i, static_cast<float>(velocity * env * high.Step(rng.Noise()).high), wrap);
  }
}

}  // namespace sounds
