// Sound effects: purrs, movement, crunches and interface sounds.
#include <algorithm>
#include <cmath>

#include "tools/sounds/Instruments.h"
#include "tools/sounds/Recipes.h"

namespace sounds {

namespace {

// One breath of purring: narrow amplitude pulses at `rate` Hz (the larynx
// twitch a purr is made of) over a rumble of filtered noise and a resonant
// body, shaped by a breath envelope that swells and fades.
void PurrBreath(Buffer& out, std::size_t start, double seconds, double rate, float level, float brightness,
                Rng& rng) {
  const std::size_t count = Samples(seconds);
  Svf rumble, rasp, body, soften;
  rumble.Set(320.0, 0.7);
  soften.Set(1400.0, 0.6);
  rasp.Set(850.0 + 400.0 * brightness, 1.4);
  body.Set(150.0, 4.0);
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double u = t / seconds;
    // A slow wander of the pulse rate keeps it from sounding mechanical.
    phase += rate * (1.0 + 0.04 * std::sin(kTwoPi * 1.3 * t + 0.7)) / kRate;
    const double raised = 0.5 - 0.5 * std::cos(kTwoPi * phase);
    const double pulse = raised * raised * raised;
    const float noise = rng.Noise();
    const double r = rumble.Step(noise).low;
    const double x = rasp.Step(noise).band;
    // Each pulse also rings a low resonance, giving the "rrr" its body.
    const double b = body.Step(static_cast<float>(pulse - 0.3)).band;
    const double breath = std::pow(std::sin(kPi * u), 0.7);
    const double v = pulse * (1.6 * r + 0.35 * x) + 0.22 * b;
    // A purr is felt more than heard: no hiss above a soft rasp.
    AddAt(out, start + i, level * breath * soften.Step(static_cast<float>(v)).low, false);
  }
}

// A crunch bite: a short burst of band-passed noise with a sharp attack.
void Bite(Buffer& out, std::size_t start, double seconds, double centre, float level, Rng& rng) {
  const std::size_t count = Samples(seconds);
  Svf band;
  band.Set(centre, 1.1);
  Svf low;
  low.Set(600.0, 0.8);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t / 0.0012) * std::exp(-t / (seconds / 3.0));
    const float noise = rng.Noise();
    // Sparse crackle makes it sound brittle rather than hissy.
    const float crackle = rng.Uniform() < 0.03f ? rng.Noise() * 2.5f : 0.0f;
    const double v = band.Step(noise + crackle).band * 1.4 + 0.5 * low.Step(noise).low;
    AddAt(out, start + i, static_cast<float>(level * env * v), false);
  }
}

Buffer Crunch(double seconds, int bites, std::uint32_t seed) {
  Buffer out(Samples(seconds), 0.0f);
  Rng rng(seed);
  const double spacing = (seconds - 0.04) / bites;
  for (int k = 0; k < bites; ++k) {
    const double at = k * spacing + rng.Range(0.0f, 0.25f) * static_cast<float>(spacing);
    const double len = rng.Range(0.018f, 0.04f);
    const double centre = rng.Range(1400.0f, 3800.0f);
    const float level = rng.Range(0.55f, 1.0f) * (k == 0 ? 1.0f : 0.85f);
    Bite(out, Samples(at), len, centre, level, rng);
    // A softer grain right after each bite.
    Bite(out, Samples(at + len * 0.6), len * 0.6, centre * 1.4, level * 0.45f, rng);
  }
  Normalize(out);
  Fade(out, 0.001, 0.01);
  return out;
}

}  // namespace

Buffer CatPurr() {
  Buffer out(Samples(1.6), 0.0f);
  Rng rng(0x5EED0001u);
  // Exhale: lower, stronger; inhale: a little faster, softer and brighter.
  PurrBreath(out, 0, 0.9, 24.0, 1.0f, 0.0f, rng);
  PurrBreath(out, Samples(0.82), 0.78, 27.0, 0.65f, 1.0f, rng);
  Normalize(out);
  Fade(out, 0.03, 0.08);
  return out;
}

Buffer CatPurrShort() {
  Buffer out(Samples(0.5), 0.0f);
  Rng rng(0x5EED0002u);
  PurrBreath(out, 0, 0.5, 25.0, 1.0f, 0.3f, rng);
  Normalize(out);
  Fade(out, 0.02, 0.05);
  return out;
}

Buffer Jump() {
  const double seconds = 0.25;
  Buffer out(Samples(seconds), 0.0f);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Exponential rise from about 250 to 560 Hz with a springy wobble that settles.
    const double wobble = 1.0 + 0.05 * std::sin(kTwoPi * 16.0 * t) * std::exp(-t / 0.09);
    phase += 250.0 * std::pow(2.25, t / seconds) * wobble / kRate;
    const double tone = std::sin(kTwoPi * phase) + 0.22 * std::sin(2.0 * kTwoPi * phase);
    const double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.11);
    out[i] = static_cast<float>(env * tone);
  }
  Normalize(out);
  Fade(out, 0.003, 0.03);
  return out;
}

Buffer Landing() {
  Buffer out(Samples(0.15), 0.0f);
  Rng rng(0x5EED0003u);
  Svf lp;
  lp.Set(450.0, 0.7);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += (50.0 + 80.0 * std::exp(-t / 0.03)) / kRate;
    const double thump = (std::sin(kTwoPi * phase) + 0.35 * std::sin(2.0 * kTwoPi * phase)) * std::exp(-t / 0.045);
    const double dust = 1.2 * lp.Step(rng.Noise()).low * std::exp(-t / 0.018);
    const double env = std::min(1.0, t / 0.002);
    out[i] = static_cast<float>(env * (thump + dust));
  }
  Normalize(out);
  Fade(out, 0.002, 0.03);
  return out;
}

Buffer Ducking() {
  const double seconds = 0.25;
  Buffer out(Samples(seconds), 0.0f);
  Rng rng(0x5EED0004u);
  Svf band;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double u = t / seconds;
    // The swish falls from 2.6 kHz to 350 Hz: the sound of something dropping past.
    band.Set(2600.0 * std::pow(350.0 / 2600.0, u), 2.2);
    const double env = u < 0.25 ? std::sin(0.5 * kPi * u / 0.25) : std::pow(1.0 - (u - 0.25) / 0.75, 1.6);
    const double air = band.Step(rng.Noise()).band;
    const double tone = 0.12 * std::sin(kTwoPi * (320.0 * t - 160.0 * t * t / seconds));
    out[i] = static_cast<float>(env * (air + tone));
  }
  Normalize(out);
  Fade(out, 0.004, 0.02);
  return out;
}

Buffer CrunchLong() { return Crunch(0.35, 6, 0x5EED0005u); }
Buffer CrunchShort() { return Crunch(0.12, 2, 0x5EED0006u); }

Buffer Click() {
  Buffer out(Samples(0.05), 0.0f);
  Rng rng(0x5EED0007u);
  Svf band;
  band.Set(3200.0, 2.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double tone = (std::sin(kTwoPi * 1900.0 * t) + 0.4 * std::sin(kTwoPi * 950.0 * t)) * std::exp(-t / 0.007);
    const double tick = band.Step(rng.Noise()).band * std::exp(-t / 0.0015);
    out[i] = static_cast<float>(std::min(1.0, t / 0.0006) * (tone + 0.8 * tick));
  }
  Normalize(out);
  Fade(out, 0.0005, 0.01);
  return out;
}

Buffer Confirm() {
  Buffer out(Samples(0.5), 0.0f);
  // A rising fifth, G5 then D6: "yes".
  Bell(out, {0, 0.1, 79.0, 0.8f}, false, 0.12);
  Bell(out, {Samples(0.09), 0.3, 86.0, 1.0f}, false, 0.16);
  Normalize(out);
  Fade(out, 0.001, 0.05);
  return out;
}

const std::vector<Recipe>& AllRecipes() {
  static const std::vector<Recipe> kRecipes = {
      {"CatPurr", CatPurr},         {"CatPurrShort", CatPurrShort}, {"Jump", Jump},
      {"Landing", Landing},         {"Ducking", Ducking},           {"CrunchLong", CrunchLong},
      {"CrunchShort", CrunchShort}, {"Click", Click},               {"Confirm", Confirm},
      {"AdJingle", AdJingle},       {"MusicMenu", MusicMenu},       {"MusicRun", MusicRun},
  };
  return kRecipes;
}

}  // namespace sounds
