/*
 * Carries a slider change into storage and back to the slider. Each Update method quantises the
 * slider's value, saves it and calls its Load method, which shows whatever DataController then
 * returns. The music path also has MusicController apply the volume again.
 */
#include "game/ui/MusicVolumeChanger.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Slider.h"
#include "game/data/DataController.h"
#include "game/ui/MusicController.h"

namespace game {

// For example, 0.37 becomes 3.7, rounds to 4 steps and returns about 0.4. Nothing is clamped here:
// 1.26 returns about 1.3.
float MusicVolumeChanger::Quantise(float sliderValue) {
  // std::nearbyint rounds in the default mode, to nearest with ties to even.
  const float steps = std::nearbyint(sliderValue * 10.0f);
  return steps * 0.1f;
}

void MusicVolumeChanger::Awake() {
  if (dataControllerObj) dataControllerScript = dataControllerObj->Get<DataController>();
  musicControllerScript = Get<MusicController>();
}

void MusicVolumeChanger::RequiredFields(engine::FieldCheck& check) const {
  check.Require(musicVolumeSlider, "musicVolumeSlider");
  check.Require(sfxVolumeSlider, "sfxVolumeSlider");
  // Awake leaves this pointer null both when the object is unset and when it has no
  // DataController, so one check covers the two cases.
  check.Require(dataControllerScript, "dataControllerObj (with a DataController)");
  check.Require(musicControllerScript, "musicControllerScript (MusicController on the same object)");
}

void MusicVolumeChanger::Start() {
  // Without notification: showing the stored value is not a change by the player.
  musicVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetMusicVolume());
  sfxVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetSFXVolume());
}

void MusicVolumeChanger::UpdateMusicVolume() {
  dataControllerScript->SaveMusicVolume(Quantise(musicVolumeSlider->value()));
  LoadMusicVolume();
}

void MusicVolumeChanger::LoadMusicVolume() {
  // Set without notification, because the slider's change event is bound to UpdateMusicVolume and
  // would call back into it.
  musicVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetMusicVolume());
  musicControllerScript->ChangeVolume();
}

void MusicVolumeChanger::UpdateSFXVolume() {
  dataControllerScript->SaveSFXVolume(Quantise(sfxVolumeSlider->value()));
  LoadSFXVolume();
}

void MusicVolumeChanger::LoadSFXVolume() { sfxVolumeSlider->SetValueWithoutNotify(dataControllerScript->GetSFXVolume()); }

}  // namespace game
