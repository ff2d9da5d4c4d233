#include "game/ui/PlayOnClick.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void PlayOnClick::Awake() {
  if (dataControllerObj) dataControllerScript = dataControllerObj->Get<DataController>();
  audioSource = Get<engine::AudioSource>();
}

void PlayOnClick::Play(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!audioSource || !clip) return;
  const float volume = dataControllerScript ? dataControllerScript->GetSFXVolume() : 1.0f;
  audioSource->PlayOneShot(clip, volume);
}

void PlayOnClick::PlayClick() { Play(clickSound); }
void PlayOnClick::PlayConfirm() { Play(confirmSound); }
void PlayOnClick::PlayPurr() { Play(purrSound); }

void PlayOnClick::StopPlaying() {
  if (audioSource) audioSource->Stop();
}

void PlayOnClick::PlayPurrOnTap() {
  StopPlaying();
  PlayPurr();
}

}  // namespace game
