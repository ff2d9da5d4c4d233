#include "game/ui/DontDestroyMusicPlayer.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

namespace game {
namespace {
bool KeepsMusic(const std::string& sceneName) { return sceneName == "MainScene" || sceneName == "TutorialScene"; }
}  // namespace

void DontDestroyMusicPlayer::Awake() {
  engine::SceneManager* scenes = Engine().scenes;
  if (!scenes) return;
  if (scenes->FindObject(kMusicPlayerName) == nullptr) {
    musicPlayer = &Object();
    Object().SetName(kMusicPlayerName);
    scenes->KeepAcrossLoads(Object());
  } else if (Object().name() != kMusicPlayerName) {
    // Hidden at once so its music never starts; removed at the end of the frame.
    Object().SetActive(false);
    Object().Destroy();
  }
}

void DontDestroyMusicPlayer::Update() {
  if (Engine().scenes && !KeepsMusic(Engine().scenes->currentSceneName())) Object().Destroy();
}

}  // namespace game
