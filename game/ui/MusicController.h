// MusicController: plays its scene's background music on the audio source of
// its own object at the stored music volume, and follows that volume when
// the sliders change it.
//
// The run's music object survives scene loads (DontDestroyMusicPlayer), so
// the player-data partners are held as handles that read null once their
// scene is gone instead of dangling.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class SceneObject;
}  // namespace engine

namespace game {

class DataController;

class MusicController : public engine::Component {
 public:
  engine::AudioSource* source = nullptr;
  engine::Ref<engine::SceneObject> dataControllerObj;
  engine::Ref<DataController> dataControllerScript;

  void Awake() override;
  // Sets the volume and starts the music.
  void Start() override;
  // Applies the stored music volume at once.
  void ChangeVolume();
};

}  // namespace game
