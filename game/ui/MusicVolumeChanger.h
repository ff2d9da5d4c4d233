// MusicVolumeChanger: connects the music and effects sliders to the stored
// volumes (in steps of 0.1) and to the music, which follows at once.
// Lives on the music object beside MusicController; the scene binds the
// sliders' value changes to UpdateMusicVolume and UpdateSFXVolume.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class Slider;
}  // namespace engine

namespace game {

class DataController;
class MusicController;

class MusicVolumeChanger : public engine::Component {
 public:
  engine::SceneObject* dataControllerObj = nullptr;
  engine::Slider* musicVolumeSlider = nullptr;
  engine::Slider* sfxVolumeSlider = nullptr;
  DataController* dataControllerScript = nullptr;
  MusicController* musicControllerScript = nullptr;

  // A slider value to the 0.1 step: ×10, rounded with halves to even, ×0.1
  // (0.25 → 0.2, 0.75 → 0.8, 0.64 → 0.6). Snapped values map to themselves.
  static float Quantise(float sliderValue);

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  // Both sliders show the stored volumes.
  void Start() override;

  // Stores the quantised music slider value (values outside 0..1 are not
  // stored), snaps the slider to the stored volume and applies it.
  void UpdateMusicVolume();
  void LoadMusicVolume();
  // The same for the effects volume, used by each effect as it starts.
  void UpdateSFXVolume();
  void LoadSFXVolume();
};

}  // namespace game
