/*
 * Turns a component's play, stop and volume calls into voices of the AudioSystem, keeping handles
 * rather than sounds. Play and PlayOneShot both pass through CanPlay first, because it looks up
 * the system and assigns the id that Request then copies. A handle whose voice has ended does no
 * harm, since the system compares generations, so finished one-shots stay listed until the next
 * one starts or Stop clears the list.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

AudioSource::~AudioSource() {
  // OnDisable has normally stopped everything already; this covers a source
  // destroyed without ever being enabled. The Ref reads null once the audio
  // system is gone, so a late destruction never touches a dead mixer.
  if (AudioSystem* audio = system_.get()) {
    audio->StopVoice(main_);
    for (VoiceHandle v : oneShots_) audio->StopVoice(v);
  }
}

AudioSystem* AudioSource::System() {
  if (!system_) {
    AudioSystem* audio = Engine().audio;
    if (!audio) return nullptr;
    system_ = Ref<AudioSystem>(audio);
  }
  // Zero marks a source that has no id yet; NewSourceId never returns it, so the id is drawn once
  // and then kept.
  if (id_ == 0) id_ = system_->NewSourceId();
  return system_.get();
}

bool AudioSource::CanPlay() {
  if (!IsActiveAndEnabled()) {
    if (!warnedInactive_) {
      LogWarning("audio: \"" + Object().name() + "\" cannot play while its source is inactive or disabled");
      warnedInactive_ = true;
    }
    return false;
  }
  return System() != nullptr;
}

void AudioSource::SetVolume(float volume) {
  // The negated test also sends NaN to 0, which std::min would let through.
  volume_ = !(volume >= 0.0f) ? 0.0f : std::min(volume, 1.0f);
  if (AudioSystem* audio = system_.get()) audio->SetVoiceVolume(main_, volume_);
}

AudioSystem::VoiceRequest AudioSource::Request(const std::shared_ptr<AudioClip>& c, float vol, bool oneShot) {
  AudioSystem::VoiceRequest r;
  r.clip = c;
  r.volume = vol;
  r.group = group;
  r.loop = oneShot ? false : loop;
  r.oneShot = oneShot;
  r.source = id_;
  r.sourceObject = Object().name();
  r.time = Engine().time.time();
  return r;
}

void AudioSource::Play() {
  if (!clip || !CanPlay()) return;
  AudioSystem& audio = *System();
  // The old voice must end before its handle is overwritten, or it would sound on with nothing
  // left here to stop it.
  audio.StopVoice(main_);
  main_ = audio.StartVoice(Request(clip, volume_, false));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) {
    LogWarning("audio: PlayOneShot on \"" + Object().name() + "\" without a clip");
    return;
  }
  if (!CanPlay()) return;
  PruneFinished();
  // The scale has no upper limit here: volume 0.5 at scale 3 requests 1.5, which StartVoice clamps
  // to 1.
  const float scale = !(volumeScale >= 0.0f) ? 0.0f : volumeScale;
  const VoiceHandle v = System()->StartVoice(Request(oneShot, volume_ * scale, true));
  if (v.valid()) oneShots_.push_back(v);
}

void AudioSource::Stop() {
  AudioSystem* audio = system_.get();
  if (audio) {
    audio->StopVoice(main_);
    for (VoiceHandle v : oneShots_) audio->StopVoice(v);
  }
  main_ = {};
  oneShots_.clear();
}

void AudioSource::PruneFinished() {
  AudioSystem* audio = system_.get();
  if (!audio) {
    oneShots_.clear();
    return;
  }
  std::erase_if(oneShots_, [audio](VoiceHandle v) { return !audio->IsSounding(v); });
}

int AudioSource::soundingVoices() const {
  const AudioSystem* audio = system_.get();
  if (!audio) return 0;
  int n = audio->IsSounding(main_) ? 1 : 0;
  for (VoiceHandle v : oneShots_) n += audio->IsSounding(v) ? 1 : 0;
  return n;
}

bool AudioSource::isPlaying() const { return soundingVoices() > 0; }

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
