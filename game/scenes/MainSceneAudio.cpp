#include "game/scenes/MainSceneAudio.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/DontDestroyMusicPlayer.h"
#include "game/ui/MusicController.h"
#include "game/ui/RateGameNotifier.h"

namespace game::scenes {
namespace {
// Above the heads-up canvas, so the prompt covers the end panel.
constexpr int kPromptCanvasOrder = 10;
}  // namespace

engine::SceneObject& AddRunMusic(engine::Scene& scene, engine::SceneObject& dataControllerObj) {
  // Not named "MUSIC": a newcomer with that name would not give way to the
  // player already kept.
  engine::SceneObject& o = scene.CreateObject("RunMusic");
  auto& source = o.Add<engine::AudioSource>();
  source.group = engine::AudioGroup::kMusic;
  source.loop = true;
  // Without an audio system the source keeps no clip, but the object and its components are still
  // built.
  if (engine::AudioSystem* audio = scene.engine().audio) source.clip = audio->LoadClip("MusicRun");
  o.Add<MusicController>().dataControllerObj = &dataControllerObj;
  o.Add<DontDestroyMusicPlayer>();  // last: see DontDestroyMusicPlayer.h
  return o;
}

void AddMainSceneAudio(engine::Scene& scene) {
  engine::SceneObject* data = scene.Find("DataController");
  if (!data) return;
  AddRunMusic(scene, *data);

  auto& rate = data->Add<RateGameNotifier>();
  engine::Canvas& canvas = engine::CreateCanvas(scene, "PromptCanvas", kPromptCanvasOrder);
  auto& window = kit::Overlay(canvas.Object(), "ReviewNotificationWindow");
  auto& box = kit::Panel(window, "ReviewBox", {1100, 680});
  kit::Text(box, "ReviewTitle", "Enjoying Lunadrift?", 80.0f, {1000, 130}, {0, -50}, {0.5f, 1.0f}).bold = true;
  kit::Text(box, "ReviewBody",
            "If the garden runs have made you smile,\nplease take a moment to rate the game.\nIt helps more "
            "than you'd think!",
            44.0f, {1000, 220}, {0, 50});
  kit::TextButton(box, "RateButton", "Rate", {300, 120}, {-330, -220}, [&rate] { rate.OpenGamePlayStore(); });
  // Escape (or B) is Later, the answer that decides nothing for good.
  kit::MarkCancel(
      kit::TextButton(box, "LaterButton", "Later", {300, 120}, {0, -220}, [&rate] { rate.LaterClicked(); }, kit::kGold));
  kit::TextButton(box, "NoButton", "No thanks", {300, 120}, {330, -220}, [&rate] { rate.NoClicked(); },
                  kit::kTerracotta);
  window.SetActive(false);
  rate.reviewNotificationWindow = &window;
}

}  // namespace game::scenes
