#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>

#include "engine/audio/QuietAlsa.h"
#include "engine/core/Log.h"
#include "engine/render/Assets.h"

namespace engine {

namespace {

float Clamp01(float v) {
  if (!(v >= 0.0f)) return 0.0f;  // also catches NaN
  return v > 1.0f ? 1.0f : v;
}

int ToMixVolume(float v) { return static_cast<int>(std::lround(Clamp01(v) * MIX_MAX_VOLUME)); }

// Seconds of audio in `bytes` of PCM in the given format.
float PcmSeconds(Uint32 bytes, int frequency, SDL_AudioFormat format, int channels) {
  const int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  if (frequency <= 0 || frameBytes <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(bytes) / frameBytes / frequency);
}

}  // namespace

// --- AudioClip --------------------------------------------------------------

AudioClip::AudioClip(std::string name, Mix_Chunk* chunk, float duration)
    : name_(std::move(name)), chunk_(chunk), duration_(duration) {}

AudioClip::~AudioClip() { ReleaseChunk(); }

void AudioClip::ReleaseChunk() {
  if (chunk_) Mix_FreeChunk(chunk_);
  chunk_ = nullptr;
}

// --- AudioSystem ------------------------------------------------------------

AudioSystem::~AudioSystem() { Shutdown(); }

bool AudioSystem::Init(bool headless) {
  assert(!ready_ && "AudioSystem::Init called twice");
  if (ready_) return deviceOpen_;
  ready_ = true;

  if (!headless) QuietAlsa();  // a missing card is said once, below, not in ALSA's eight lines
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarning(headless ? std::string("audio: SDL audio did not start: ") + SDL_GetError()
                        : std::string("no audio device, sounds are off"));
  } else {
    audioSubsystemStarted_ = true;
    if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, kOutputChannels, kChunkSize) == 0) {
      deviceOpen_ = true;
    } else if (headless) {
      LogWarning(std::string("audio: the dummy device did not open: ") + Mix_GetError());
    } else {
      LogInfo(std::string("audio: ") + Mix_GetError());  // the details, with verbose logging
      LogWarning("no audio device, sounds are off");
    }
  }
  if (!deviceOpen_) {
    // Silent: the bookkeeping still exists so sources behave the same way.
    slots_.resize(kInitialChannels);
    return false;
  }
  const int allocated = Mix_AllocateChannels(kInitialChannels);
  slots_.resize(static_cast<std::size_t>(std::max(allocated, 0)));
  for (int ch = 0; ch < channelCount(); ++ch) Mix_Volume(ch, MIX_MAX_VOLUME);
  return true;
}

void AudioSystem::Shutdown() {
  if (deviceOpen_) {
    Mix_HaltChannel(-1);
    // Chunks must be freed while the mixer still exists; clips held elsewhere
    // stay valid as silent clips.
    for (auto& [name, clip] : clips_) clip->ReleaseChunk();
    for (Slot& s : slots_) s.clip.reset();
    Mix_CloseAudio();
    deviceOpen_ = false;
  }
  clips_.clear();
  slots_.clear();
  if (audioSubsystemStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystemStarted_ = false;
  }
  ready_ = false;
}

std::shared_ptr<AudioClip> AudioSystem::LoadClip(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  const std::string path = assets_ ? assets_->SoundPath(name) : "sounds/" + name + ".wav";
  return LoadClipFile(name, path);
}

std::shared_ptr<AudioClip> AudioSystem::LoadClipFile(const std::string& name, const std::string& path) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;

  Mix_Chunk* chunk = nullptr;
  float duration = 0.0f;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    LogWarning("audio: sound \"" + name + "\" not found at " + path + "; it plays silent");
  } else if (deviceOpen_) {
    chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
      LogWarning("audio: sound \"" + name + "\" could not be read (" + Mix_GetError() + "); it plays silent");
    } else {
      int frequency = 0;
      int channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&frequency, &format, &channels);
      duration = PcmSeconds(chunk->alen, frequency, format, channels);
    }
  } else {
    // No device: the clip is silent, but its length is still known.
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) {
      duration = PcmSeconds(length, spec.freq, spec.format, spec.channels);
      SDL_FreeWAV(buffer);
    } else {
      LogWarning("audio: sound \"" + name + "\" could not be read (" + SDL_GetError() + ")");
    }
  }
  auto clip = std::make_shared<AudioClip>(name, chunk, duration);
  clips_.emplace(name, clip);
  return clip;
}

void AudioSystem::SetGroupGain(AudioGroup group, float gain) {
  groupGains_[Index(group)] = Clamp01(gain);
  if (!deviceOpen_) return;
  for (int ch = 0; ch < channelCount(); ++ch) {
    if (slots_[static_cast<std::size_t>(ch)].group == group && Mix_Playing(ch)) ApplyVolume(ch);
  }
}

int AudioSystem::soundingChannels() const {
  if (!deviceOpen_) return 0;
  return Mix_Playing(-1);
}

void AudioSystem::Record(const VoiceRequest& request, bool audible) {
  AudioPlay play;
  play.clip = request.clip ? request.clip->name() : std::string();
  play.volume = Clamp01(request.volume);
  play.groupGain = groupGain(request.group);
  play.group = request.group;
  play.oneShot = request.oneShot;
  play.loop = request.loop;
  play.audible = audible;
  play.source = request.source;
  play.sourceObject = std::string(request.sourceObject);
  play.time = request.time;
  play.sequence = ++sequence_;
  if (plays_.size() >= kPlayHistory) plays_.pop_front();
  plays_.push_back(std::move(play));
}

int AudioSystem::FindFreeChannel() {
  // Only this thread starts channels, so a channel seen idle here stays idle
  // until we start it.
  for (int ch = 0; ch < channelCount(); ++ch) {
    if (!Mix_Playing(ch)) return ch;
  }
  if (channelCount() >= kMaxChannels) return -1;
  const int first = channelCount();
  const int allocated = Mix_AllocateChannels(std::min(kMaxChannels, first + 16));
  if (allocated <= first) return -1;
  slots_.resize(static_cast<std::size_t>(allocated));
  for (int ch = first; ch < allocated; ++ch) Mix_Volume(ch, MIX_MAX_VOLUME);
  return first;
}

void AudioSystem::ApplyVolume(int channel) {
  const Slot& s = slots_[static_cast<std::size_t>(channel)];
  Mix_Volume(channel, ToMixVolume(s.volume * groupGain(s.group)));
}

VoiceHandle AudioSystem::StartVoice(const VoiceRequest& request) {
  assert(request.clip && "StartVoice needs a clip");
  if (!request.clip) return {};
  int channel = -1;
  if (deviceOpen_ && !request.clip->silent()) channel = FindFreeChannel();
  if (channel < 0) {
    Record(request, false);
    return {};
  }
  Slot& s = slots_[static_cast<std::size_t>(channel)];
  s.generation = ++nextGeneration_;
  s.volume = Clamp01(request.volume);
  s.group = request.group;
  s.clip = request.clip;
  // Volume before start, so the first mixed block already has it.
  ApplyVolume(channel);
  if (Mix_PlayChannel(channel, request.clip->chunk(), request.loop ? -1 : 0) < 0) {
    LogWarning(std::string("audio: could not play \"") + request.clip->name() + "\": " + Mix_GetError());
    s.clip.reset();
    Record(request, false);
    return {};
  }
  Record(request, true);
  return {channel, s.generation};
}

bool AudioSystem::Owns(VoiceHandle voice) const {
  return deviceOpen_ && voice.channel >= 0 && voice.channel < channelCount() &&
         slots_[static_cast<std::size_t>(voice.channel)].generation == voice.generation;
}

bool AudioSystem::IsSounding(VoiceHandle voice) const { return Owns(voice) && Mix_Playing(voice.channel) != 0; }

void AudioSystem::StopVoice(VoiceHandle voice) {
  if (!Owns(voice)) return;
  Slot& s = slots_[static_cast<std::size_t>(voice.channel)];
  // A new generation makes every handle to this voice stale at once.
  s.generation = ++nextGeneration_;
  Mix_HaltChannel(voice.channel);
  s.clip.reset();
}

void AudioSystem::SetVoiceVolume(VoiceHandle voice, float volume) {
  if (!IsSounding(voice)) return;
  slots_[static_cast<std::size_t>(voice.channel)].volume = Clamp01(volume);
  ApplyVolume(voice.channel);
}

}  // namespace engine
