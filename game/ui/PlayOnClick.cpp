/*
 * Sends the three sounds through Play, which asks DataController for the effects volume on each
 * call, so a new setting applies from the next sound. StopPlaying acts on the source itself, not
 * on one chosen sound.
 */
#include "game/ui/PlayOnClick.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void PlayOnClick::Awake() {
  if (dataControllerObj) dataControllerScript = dataControllerObj->Get<DataController>();
  audioSource = Get<engine::AudioSource>();
}

// These two are used later without a null test; the clips are not required, since Play returns
// early on a null one.
void PlayOnClick::RequiredFields(engine::FieldCheck& check) const {
  check.Require(audioSource, "audioSource (AudioSource on the same object)");
  check.Require(dataControllerScript, "dataControllerObj (with a DataController)");
}

void PlayOnClick::Play(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip) return;  // no sound device: no clips
  audioSource->PlayOneShot(clip, dataControllerScript->GetSFXVolume());
}

void PlayOnClick::PlayClick() { Play(clickSound); }
void PlayOnClick::PlayConfirm() { Play(confirmSound); }
void PlayOnClick::PlayPurr() { Play(purrSound); }

void PlayOnClick::StopPlaying() { audioSource->Stop(); }

void PlayOnClick::PlayPurrOnTap() {
  StopPlaying();
  PlayPurr();
}

}  // namespace game
