// Frame-loop costs of the engine core.
#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"

namespace {

class Spinner final : public engine::Component {
 public:
  void Update() override { angle += GetTime().deltaTime(); }
  float angle = 0.0f;
};

// One frame's update phase over a scene of 200 ticking components.
void BM_SceneUpdate200(benchmark::State& state) {
  engine::EngineContext ctx;
  engine::Scene scene(ctx, "Bench", 0);
  scene.BeginBatch();
  for (int i = 0; i < 200; ++i) scene.CreateObject("o").Add<Spinner>();
  scene.EndBatch();
  for (auto _ : state) {
    ctx.time.BeginFrame(1.0f / 60.0f);
    scene.RunStarts();
    scene.RunUpdates();
    scene.RunTasks();
    scene.RunLateUpdates();
  }
}
BENCHMARK(BM_SceneUpdate200);

}  // namespace
