// The game's sounds, one function each. Every function is deterministic (its
// noise comes from a fixed seed) and returns mono samples at kRate, already
// normalized and faded; the music tracks are exact loops.
#pragma once

#include <string>
#include <vector>

#include "tools/sounds/Synth.h"

namespace sounds {

Buffer CatPurr();       // ~1.6 s: an exhale and an inhale of purring
Buffer CatPurrShort();  // ~0.5 s: one exhale
Buffer Jump();          // ~0.25 s: soft rising boing
Buffer Landing();       // ~0.15 s: soft thump
Buffer Ducking();       // ~0.25 s: downward swish
Buffer CrunchLong();    // ~0.35 s: several crunchy bites
Buffer CrunchShort();   // ~0.12 s: a quick crunch
Buffer Click();         // UI tick
Buffer Confirm();       // two-note chime
Buffer AdJingle();      // ~3 s: a cheerful jingle
Buffer MusicMenu();     // calm loop, 84 BPM, 8 bars (22.86 s)
Buffer MusicRun();      // upbeat loop, 126 BPM, 12 bars (22.86 s)

struct Recipe {
  std::string name;  // file name without ".wav"; the clip name the game loads
  Buffer (*make)();
};
// Every sound the build makes, in a fixed order.
const std::vector<Recipe>& AllRecipes();

}  // namespace sounds
