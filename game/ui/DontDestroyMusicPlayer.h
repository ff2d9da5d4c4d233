// DontDestroyMusicPlayer: keeps one music player alive across reloads of the
// run and tutorial scenes, so the run's music plays on without a break, and
// removes it on the first frame of any other scene.
//
// The first such object becomes the player: it is renamed "MUSIC" and kept
// across loads. A later one (named anything but "MUSIC") finds it and removes
// itself before it could play. Add this component last on a root object, after
// the music's AudioSource and MusicController, so those have woken when the
// object moves to the kept objects.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class DontDestroyMusicPlayer : public engine::Component {
 public:
  static constexpr const char* kMusicPlayerName = "MUSIC";

  engine::SceneObject* musicPlayer = nullptr;  // this object, once it is the kept player

  void Awake() override;
  void Update() override;
};

}  // namespace game
