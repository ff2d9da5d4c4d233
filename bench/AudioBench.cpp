// Costs of starting and stopping sounds on the dummy audio device.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "game/Config.h"

namespace {

// One PlayOneShot on a source that already has up to 8 one-shots sounding
// (a Stop every 8 plays keeps the channel pool from growing).
void BM_PlayOneShot(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  engine::AudioSystem audio;
  if (!audio.Init(true)) {
    state.SkipWithError("no dummy audio device");
    return;
  }
  engine::EngineContext ctx;
  ctx.audio = &audio;
  engine::Scene scene(ctx, "Bench", 0);
  auto& source = scene.CreateObject("Speaker").Add<engine::AudioSource>();
  auto clip = audio.LoadClipFile("Jump", std::string(game::config::kBuildAssetDir) + "/sounds/Jump.wav");
  int n = 0;
  for (auto _ : state) {
    source.PlayOneShot(clip, 0.8f);
    if (++n % 8 == 0) source.Stop();
  }
  source.Stop();
}
BENCHMARK(BM_PlayOneShot);

}  // namespace
