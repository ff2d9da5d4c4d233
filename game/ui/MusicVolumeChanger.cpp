#include "game/ui/MusicVolumeChanger.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Slider.h"
#include "game/data/DataController.h"
#include "game/ui/MusicController.h"

namespace game {

float MusicVolumeChanger::Quantise(float sliderValue) {
  // std::nearbyint rounds in the default mode, to nearest with ties to even.
  const float steps = std::nearbyint(sliderValue * 10.0f);
  return steps * 0.1f;
}

void MusicVolumeChanger::Awake() {
  if (dataControllerObj) dataControllerScript = dataControllerObj->Get<DataController>();
  musicControllerScript = Get<MusicController>();
}

void MusicVolumeChanger::Start() {
  if (!dataControllerScript) return;
  // Without notification: showing the stored value is not a change by the player.
  if (musicVolumeSlider) musicVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetMusicVolume());
  if (sfxVolumeSlider) sfxVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetSFXVolume());
}

void MusicVolumeChanger::UpdateMusicVolume() {
  if (!musicVolumeSlider || !dataControllerScript) return;
  dataControllerScript->SaveMusicVolume(Quantise(musicVolumeSlider->value()));
  LoadMusicVolume();
}

void MusicVolumeChanger::LoadMusicVolume() {
  if (!dataControllerScript) return;
  if (musicVolumeSlider) musicVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetMusicVolume());
  if (musicControllerScript) musicControllerScript->ChangeVolume();
}

void MusicVolumeChanger::UpdateSFXVolume() {
  if (!sfxVolumeSlider || !dataControllerScript) return;
  dataControllerScript->SaveSFXVolume(Quantise(sfxVolumeSlider->value()));
  LoadSFXVolume();
}

void MusicVolumeChanger::LoadSFXVolume() {
  if (sfxVolumeSlider && dataControllerScript) sfxVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetSFXVolume());
}

}  // namespace game
