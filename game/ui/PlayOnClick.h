// PlayOnClick: interface sounds (click, confirm, purr) played once on the
// audio source of its own object at the effects volume of the moment each
// starts. Bound to buttons by the scene.
#pragma once

#include <memory>

#include "engine/core/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class SceneObject;
}  // namespace engine

namespace game {

class DataController;

class PlayOnClick : public engine::Component {
 public:
  std::shared_ptr<engine::AudioClip> clickSound;
  std::shared_ptr<engine::AudioClip> confirmSound;
  engine::SceneObject* dataControllerObj = nullptr;
  std::shared_ptr<engine::AudioClip> purrSound;
  engine::AudioSource* audioSource = nullptr;
  DataController* dataControllerScript = nullptr;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  void PlayClick();
  void PlayConfirm();
  void PlayPurr();
  void StopPlaying();
  // Stops what the source plays, then purrs, so purrs never pile up.
  void PlayPurrOnTap();

 private:
  void Play(const std::shared_ptr<engine::AudioClip>& clip);
};

}  // namespace game
