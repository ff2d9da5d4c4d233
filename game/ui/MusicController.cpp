/*
 * Looks up the audio source and the player data in Awake and begins playback in Start;
 * ChangeVolume does nothing unless both partners are there.
 */
#include "game/ui/MusicController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void MusicController::Awake() {
  source = Get<engine::AudioSource>();
  if (engine::SceneObject* data = dataControllerObj.get()) dataControllerScript = data->Get<DataController>();
}

void MusicController::Start() {
  // Comes before Play, so the music does not begin at another volume.
  ChangeVolume();
  if (source) source->Play();
}

void MusicController::ChangeVolume() {
  if (source && dataControllerScript) source->SetVolume(dataControllerScript->GetMusicVolume());
}

}  // namespace game
