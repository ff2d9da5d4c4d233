// The synthesizer's instruments. Each adds one note into a buffer at a sample
// offset; with `wrap` the note's tail continues at the start of the buffer
// (a looping track). Velocities are linear gains, roughly 0..1.
#pragma once

#include <cstddef>

#include "tools/sounds/Synth.h"

namespace sounds {

struct Note {
  std::size_t start = 0;  // sample offset
  double length = 0.25;   // seconds held before the release
  double midi = 60.0;     // pitch as a MIDI note number (69 = A4 = 440 Hz)
  float velocity = 1.0f;
};

// Two-operator FM electric piano: a bright strike that mellows as it rings.
void EPiano(Buffer& out, const Note& n, bool wrap);
// Breathy sine flute with delayed vibrato, for calm melodies.
void Flute(Buffer& out, const Note& n, bool wrap);
// Slow-attack detuned pad, filtered soft.
void Pad(Buffer& out, const Note& n, bool wrap);
// Round bass: sine with a little second and third harmonic.
void Bass(Buffer& out, const Note& n, bool wrap);
// Bright plucked FM lead for upbeat tunes.
void Pluck(Buffer& out, const Note& n, bool wrap);
// Bell/chime: harmonic FM with a long ring.
void Bell(Buffer& out, const Note& n, bool wrap, double decaySeconds = 0.35);

// Drums (the note's pitch is ignored).
void Kick(Buffer& out, std::size_t start, float velocity, bool wrap);
void Snare(Buffer& out, std::size_t start, float velocity, Rng& rng, bool wrap);
void Hat(Buffer& out, std::size_t start, float velocity, bool open, Rng& rng, bool wrap);

}  // namespace sounds
