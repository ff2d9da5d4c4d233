// Stand-in for the tutorial scene until its content lands: it says what it
// is and offers the way into a run.
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"

namespace game::scenes {
namespace {

void BuildPlaceholder(engine::Scene& scene, const char* title, const char* text) {
  kit::AddBackdrop(scene);
  engine::Canvas& canvas = engine::CreateCanvas(scene, "Canvas");
  auto& box = kit::Panel(canvas.Object(), "Box", {1100, 640});
  kit::Text(box, "Title", title, 96.0f, {1000, 150}, {0, -60}, {0.5f, 1.0f}).bold = true;
  kit::Text(box, "Body", text, 44.0f, {960, 200}, {0, 40});
  engine::EngineContext& engine = scene.engine();
  kit::TextButton(box, "PlayButton", "Play", {480, 130}, {0, -200}, [&engine] {
    engine.scenes->LoadScene(kMainScene);
    engine.time.SetTimeScale(1.0f);
  });
}

}  // namespace

void BuildTutorialScene(engine::Scene& scene) {
  BuildPlaceholder(scene, "Welcome!", "The guided first run is on its way.\nTap to jump, swipe down to duck.");
}

}  // namespace game::scenes
