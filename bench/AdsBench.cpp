// Cost of one frame of the house ad's card (headless software renderer,
// 1280 × 720): the service's frame step and the full-screen draw.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "engine/ads/HouseAdService.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/render/Assets.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Fonts.h"
#include "game/Config.h"
#include "game/ads/HouseAds.h"

namespace {

// Measures an ad that is already on screen. The same frame lambda first runs untimed until the
// interstitial placement reports ready, then Show starts the ad, and only the frames after that
// are timed. A failed renderer or asset load skips the benchmark with an error.
void BM_HouseAdFrame(benchmark::State& state) {
  // SDL reads this hint when its video subsystem starts, so it has to be set before the renderer's
  // Init.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  engine::Renderer renderer;
  if (!renderer.Init({})) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  engine::Assets assets;
  if (!assets.Load(game::config::kBuildAssetDir, renderer.sdl())) {
    state.SkipWithError("the game's assets are not built");
    return;
  }
  engine::EngineContext ctx;
  ctx.Shared<engine::Fonts>().SetPaths(game::config::kFontRegular, game::config::kFontBold);
  ctx.assets = &assets;
  engine::Input input;
  engine::ads::HouseAdService ads(ctx, engine::ads::AdMode::kQuick);
  game::ConfigureHouseAds(ads);
  engine::ads::HouseAdTiming timing = ads.timing();
  timing.videoSeconds = 1e9f;  // the video outlasts the benchmark
  ads.SetTiming(timing);
  ads.Initialize("bench", true);
  auto frame = [&] {
    // Ad time advances by a fixed 1/60 s per call, however long the frame really takes, so 1e9
    // seconds of video last about 6e10 frames.
    ctx.time.BeginFrame(1.0f / 60.0f);
    input.BeginFrame(renderer.viewport());
    ads.BeginFrame(input);
    renderer.BeginFrame(engine::Color::Black());
    ads.Draw(renderer);
  };
  while (!ads.IsReady(game::kInterstitialPlacement)) frame();
  ads.Show(ads.GetPlacementContent(game::kInterstitialPlacement));
  for (auto _ : state) frame();
  ctx.Shared<engine::Fonts>().ClearCache();
}
BENCHMARK(BM_HouseAdFrame)->Unit(benchmark::kMillisecond);

}  // namespace
