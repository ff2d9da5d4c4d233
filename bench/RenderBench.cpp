// Rendering costs: one frame of the world drawn headless (software renderer,
// 1280 x 720) with a run scene's worth of sprites, and loading a full game's
// worth of sprite pictures from disk.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/render/Assets.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpritePack.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldRenderer.h"

namespace {

// A picture like the game's flat vector art: a filled ellipse with a soft,
// antialiased edge, a darker band and transparent corners.
SDL_Surface* MakePicture(int w, int h, std::uint32_t seed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<std::uint8_t*>(s->pixels);
  const float cx = static_cast<float>(w) * 0.5f;
  const float cy = static_cast<float>(h) * 0.5f;
  const std::uint8_t r = static_cast<std::uint8_t>(seed * 53u);
  const std::uint8_t g = static_cast<std::uint8_t>(seed * 97u);
  const std::uint8_t b = static_cast<std::uint8_t>(seed * 31u);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - cx) / cx;
      const float dy = (static_cast<float>(y) + 0.5f - cy) / cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float edge = std::clamp((1.0f - d) * static_cast<float>(std::min(w, h)) * 0.5f, 0.0f, 1.0f);
      const bool band = std::abs(dy) < 0.15f;
      std::uint8_t* p = px + y * s->pitch + x * 4;
      p[0] = band ? r / 2 : r;
      p[1] = band ? g / 2 : g;
      p[2] = band ? b / 2 : b;
      p[3] = static_cast<std::uint8_t>(edge * 255.0f);
    }
  }
  return s;
}

struct SpriteKind {
  const char* name;
  int width, height;  // pixels at 128 per unit
  int count;          // in the benchmark scene
};

// Roughly a run in progress: ground tiles, clouds, the dressed cat, a few
// obstacles and many fish treats, 60 sprites in all.
constexpr SpriteKind kRunScene[] = {
    {"Ground", 1280, 192, 3}, {"Cloud", 320, 154, 3},    {"Cat", 154, 128, 1},   {"Hat", 64, 64, 1},
    {"Neckwear", 64, 32, 1},  {"Obstacle", 192, 128, 4}, {"Treat", 51, 38, 47},
};

void BM_DrawWorld60Sprites(benchmark::State& state) {
  engine::Renderer renderer;
  if (!renderer.Init({})) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  engine::Assets assets;
  engine::EngineContext ctx;
  engine::Scene scene(ctx, "Bench", 0);
  scene.CreateObject("Main Camera").Add<engine::Camera>();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> xs(-7.0f, 7.0f);
  std::uniform_real_distribution<float> ys(-3.5f, 3.5f);
  int sprites = 0;
  std::uint32_t seed = 1;
  for (const SpriteKind& k : kRunScene) {
    SDL_Surface* pic = MakePicture(k.width, k.height, seed++);
    engine::Sprite s;
    s.name = k.name;
    s.width = k.width;
    s.height = k.height;
    s.texture = SDL_CreateTextureFromSurface(renderer.sdl(), pic);
    SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(pic);
    const engine::Sprite& sprite = assets.AddSprite(std::move(s));
    for (int i = 0; i < k.count; ++i) {
      engine::SceneObject& o = scene.CreateObject(k.name);
      o.GetTransform().SetLocalPosition({xs(rng), ys(rng), 0});
      if (k.count > 10) o.GetTransform().SetLocalEulerAngles({0, 0, static_cast<float>(i * 7 % 40) - 20.0f});
      o.Add<engine::SpriteRenderer>(&sprite).sortingOrder = sprites % 3;
      ++sprites;
    }
  }
  for (auto _ : state) {
    renderer.BeginFrame(engine::Camera::kDefaultBackground);
    engine::DrawWorld(renderer, scene);
  }
  state.counters["sprites"] = sprites;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawWorld60Sprites)->Unit(benchmark::kMillisecond);

// Clearing the frame alone (sky over the whole view), the floor under the above.
void BM_BeginFrame(benchmark::State& state) {
  engine::Renderer renderer;
  if (!renderer.Init({})) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  for (auto _ : state) renderer.BeginFrame(engine::Camera::kDefaultBackground);
}
BENCHMARK(BM_BeginFrame)->Unit(benchmark::kMillisecond);

// 150 pictures of the game's typical sizes written as PNG with a manifest
// (and, for the second argument 1, a sprite pack of them as the build
// makes), then loaded (decode, alpha mask, texture) as the game does at start.
void BM_LoadAssets150Sprites(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lunadrift-bench-assets-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sprites");
  // Cat frames, obstacles, items, clouds, treats, shop pictures; every 30th a ground tile.
  const int sizes[][2] = {{154, 128}, {192, 128}, {64, 64}, {320, 154}, {51, 38}, {256, 256}, {1280, 192}};
  nlohmann::json sprites = nlohmann::json::object();
  std::vector<engine::SpritePack::Picture> pictures;
  std::size_t pixels = 0;
  for (int i = 0; i < 150; ++i) {
    const int* wh = sizes[i % 30 == 0 ? 6 : i % 6];
    const std::string name = "Sprite" + std::to_string(i);
    SDL_Surface* pic = MakePicture(wh[0], wh[1], static_cast<std::uint32_t>(i + 1));
    IMG_SavePNG(pic, (dir / "sprites" / (name + ".png")).string().c_str());
    if (state.range(1)) {
      engine::SpritePack::Picture p;
      p.name = name;
      p.width = pic->w;
      p.height = pic->h;
      SDL_Surface* bgra = SDL_ConvertSurfaceFormat(pic, SDL_PIXELFORMAT_BGRA32, 0);
      for (int y = 0; y < bgra->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bgra->pixels) + static_cast<std::ptrdiff_t>(y) * bgra->pitch;
        p.bgra.insert(p.bgra.end(), row, row + bgra->w * 4);
      }
      SDL_FreeSurface(bgra);
      pictures.push_back(std::move(p));
    }
    SDL_FreeSurface(pic);
    pixels += static_cast<std::size_t>(wh[0] * wh[1]);
    sprites[name] = {{"file", "sprites/" + name + ".png"}, {"width", wh[0]}, {"height", wh[1]},
                     {"pivot", {0.5, 0.5}}, {"pixelsPerUnit", 128}, {"anchors", nlohmann::json::object()}};
  }
  std::ofstream(dir / "sprites.json") << nlohmann::json{{"version", 1}, {"sprites", sprites}}.dump();
  if (state.range(1) && !engine::SpritePack::Write((dir / "sprites.pack").string(), pictures, 19)) {
    state.SkipWithError("could not write the sprite pack");
    return;
  }

  engine::Renderer renderer;
  if (!renderer.Init({})) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  for (auto _ : state) {
    engine::Assets assets;
    if (!assets.Load(dir.string(), state.range(0) ? renderer.sdl() : nullptr)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(assets.spriteCount());
  }
  state.counters["sprites"] = 150;
  state.counters["megapixels"] = static_cast<double>(pixels) / 1e6;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
// First argument: 1 makes textures as the game does, 0 decodes the alpha
// masks only; second: 1 loads from a sprite pack, 0 from the PNGs.
BENCHMARK(BM_LoadAssets150Sprites)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond);

}  // namespace
