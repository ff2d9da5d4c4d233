// AudioSource: a component that plays clips through the AudioSystem.
//
// A source has one main clip (`clip`, started by Play on a channel of its
// own, looping when `loop` is set) and any number of one-shots laid on top
// (PlayOneShot). The main clip follows the source's volume at once; a
// one-shot keeps the volume it started with. Stop ends the main clip and
// every one-shot this source started. Hiding the object, disabling or
// destroying the component, or unloading its scene stops its sounds. The
// time scale does not touch audio: a paused game lets its sounds finish.
// A streamed clip (music, see AudioSystem) plays on the one music stream
// rather than a channel, whether as the main clip or as a one-shot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioSource() = default;
  ~AudioSource() override;

  // The main clip, played by Play.
  std::shared_ptr<AudioClip> clip;
  // The main clip repeats until stopped (one-shots never loop).
  bool loop = false;
  AudioGroup group = AudioGroup::kEffects;
  // Play the main clip each time the source becomes active (after Awake, and
  // again when its object is shown).
  bool playOnAwake = false;

  // Volume in 0..1 (clamped). Applies at once to the main clip when it is
  // sounding; one-shots already sounding keep theirs, later ones use the new one.
  float volume() const { return volume_; }
  void SetVolume(float volume);

  // Starts the main clip from its beginning (restarting it if it sounds).
  // One-shots keep sounding. Does nothing without a clip or while the source
  // is not active and enabled.
  void Play();
  // Plays `oneShot` once on another channel at volume() × volumeScale, fixed
  // at its start, on top of whatever the source plays. Same conditions as Play.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
  // Stops the main clip and every one-shot this source started.
  void Stop();
  // The main clip or any of this source's one-shots is still sounding.
  bool isPlaying() const;
  // Voices (main clip and one-shots) of this source still sounding.
  int soundingVoices() const;
  // Identifies this source in AudioSystem::plays() (assigned on first play).
  std::uint64_t id() const { return id_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  AudioSystem* System();
  bool CanPlay();
  AudioSystem::VoiceRequest Request(const std::shared_ptr<AudioClip>& c, float vol, bool oneShot);
  void PruneFinished();

  float volume_ = 1.0f;
  std::uint64_t id_ = 0;
  Ref<AudioSystem> system_;
  VoiceHandle main_;
  std::vector<VoiceHandle> oneShots_;
  bool warnedInactive_ = false;  // the inactive-play warning is logged once per source
};

}  // namespace engine
