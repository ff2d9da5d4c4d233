/*
 * Routes each named effect through the one private Play, which asks the data controller for the
 * volume on every call, so a changed setting reaches the next effect without any notification.
 * Awake must have found the source first: with no source or no clip, Play quietly does nothing.
 */
#include "game/ui/SFXController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void SFXController::Awake() {
  dataControllerScript = Get<DataController>();
  if (audioObject) audioSource = audioObject->Get<engine::AudioSource>();
}

void SFXController::Play(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!audioSource || !clip) return;
  // Without a DataController on the object, effects play at full volume.
  const float volume = dataControllerScript ? dataControllerScript->GetSFXVolume() : 1.0f;
  audioSource->PlayOneShot(clip, volume);
}

void SFXController::PlayPurr() { Play(catPurr); }
void SFXController::PlayPurrShort() { Play(catPurrShort); }
void SFXController::PlayJumpSound() { Play(jumpSound); }
void SFXController::PlayLandingSound() { Play(landingSound); }
void SFXController::PlayDuckingSound() { Play(duckingSound); }

void SFXController::PlayCrunchSound() {
  // The upper bound is exclusive: 0..4 is drawn, so one crunch in five is long.
  crunchSelection = Engine().random.Range(0, 5);
  Play(crunchSelection == 0 ? crunchSoundLong : crunchSoundShort);
}

void SFXController::StopSFX() {
  if (audioSource) audioSource->Stop();
}

}  // namespace game
