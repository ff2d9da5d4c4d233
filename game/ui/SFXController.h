// SFXController: the sound effects of the run and the tutorial, each played
// once on the effects audio source at the effects volume of the moment it
// starts, on top of whatever the source already plays.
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

class SFXController : public engine::Component {
 public:
  std::shared_ptr<engine::AudioClip> catPurr;
  std::shared_ptr<engine::AudioClip> catPurrShort;
  std::shared_ptr<engine::AudioClip> jumpSound;
  std::shared_ptr<engine::AudioClip> landingSound;
  std::shared_ptr<engine::AudioClip> duckingSound;
  std::shared_ptr<engine::AudioClip> crunchSoundShort;
  std::shared_ptr<engine::AudioClip> crunchSoundLong;
  engine::SceneObject* audioObject = nullptr;
  engine::AudioSource* audioSource = nullptr;
  DataController* dataControllerScript = nullptr;
  int crunchSelection = 0;  // the last crunch draw: 0 long, 1..4 short

  void Awake() override;

  void PlayPurr();
  void PlayPurrShort();
  void PlayJumpSound();
  void PlayLandingSound();
  void PlayDuckingSound();
  void PlayCrunchSound();
  // Stops the effects source, which ends every effect still sounding.
  void StopSFX();

 private:
  void Play(const std::shared_ptr<engine::AudioClip>& clip);
};

}  // namespace game
