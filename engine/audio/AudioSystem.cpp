/*
 * Keeps one slot for each mixer channel plus one for the music stream, and hands out handles made
 * of a channel and a generation. StartVoice picks a slot, stamps it with a new generation, sets
 * the volume and starts the mixer; later calls on the handle go through SlotOf, which rejects it
 * once the slot's generation has moved on. SlotSounding is the one place that decides whether a
 * voice has ended, by the frame clock or by asking the mixer. Clips sit in a cache by name and
 * must give up their samples before the mixer closes, which fixes the order of steps in Shutdown.
 */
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

// Rounds to the mixer's 0..128 scale: 0.25 becomes 32, and anything below 1/256 becomes silence.
int ToMixVolume(float v) { return static_cast<int>(std::lround(Clamp01(v) * MIX_MAX_VOLUME)); }

// Seconds of audio in `bytes` of PCM in the given format.
float PcmSeconds(Uint32 bytes, int frequency, SDL_AudioFormat format, int channels) {
  // A frame is one sample for every channel: 16-bit stereo gives 16 / 8 * 2 = 4 bytes, so 176400
  // bytes at 44100 Hz last one second.
  const int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  if (frequency <= 0 || frameBytes <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(bytes) / frameBytes / frequency);
}

}  // namespace

// --- AudioClip --------------------------------------------------------------

AudioClip::AudioClip(std::string name, Mix_Chunk* chunk, float duration)
    : name_(std::move(name)), chunk_(chunk), duration_(duration) {}

AudioClip::AudioClip(std::string name, Mix_Music* stream, float duration)
    : name_(std::move(name)), stream_(stream), duration_(duration) {}

AudioClip::~AudioClip() { ReleaseSamples(); }

// Clearing both pointers makes a second call do nothing. A clip still held elsewhere after
// Shutdown relies on this, since its destructor runs when the mixer is already closed.
void AudioClip::ReleaseSamples() {
  if (chunk_) Mix_FreeChunk(chunk_);
  if (stream_) Mix_FreeMusic(stream_);
  chunk_ = nullptr;
  stream_ = nullptr;
}

// --- AudioSystem ------------------------------------------------------------

AudioSystem::~AudioSystem() { Shutdown(); }

bool AudioSystem::Init(bool headless) {
  assert(!ready_ && "AudioSystem::Init called twice");
  // With asserts compiled out, a repeated call changes nothing and reports the first call's
  // result.
  if (ready_) return deviceOpen_;
  ready_ = true;
  frameClocked_ = headless;
  clock_ = 0.0;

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
  // Slot index and mixer channel number are the same thing, so the slots are sized by what the
  // mixer granted, not by what was asked for.
  slots_.resize(static_cast<std::size_t>(std::max(allocated, 0)));
  for (int ch = 0; ch < channelCount(); ++ch) Mix_Volume(ch, MIX_MAX_VOLUME);
  return true;
}

void AudioSystem::Shutdown() {
  if (deviceOpen_) {
    // Playback is halted before anything is freed, so the mixer thread is not reading samples as
    // they go away.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Chunks and streams must be freed while the mixer still exists; clips
    // held elsewhere stay valid as silent clips.
    for (auto& [name, clip] : clips_) clip->ReleaseSamples();
    for (Slot& s : slots_) s.clip.reset();
    stream_.clip.reset();
    Mix_CloseAudio();
    deviceOpen_ = false;
  }
  clips_.clear();
  slots_.clear();
  stream_ = Slot{};
  // Tracked apart from deviceOpen_, because the subsystem may have started even though the mixer
  // then failed to open.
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
  // The error_code overload reports a bad path as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    LogWarning("audio: sound \"" + name + "\" not found at " + path + "; it plays silent");
  } else if (deviceOpen_) {
    // The stream reader reads only the file's header to tell the length.
    if (Mix_Music* stream = Mix_LoadMUS(path.c_str())) {
      const double length = Mix_MusicDuration(stream);
      // A length of exactly 8 s is still decoded whole. An unknown length comes back negative, so
      // it fails this test too and the file is loaded as a chunk.
      if (length > kStreamAboveSeconds) {
        auto clip = std::make_shared<AudioClip>(name, stream, static_cast<float>(length));
        clips_.emplace(name, clip);
        return clip;
      }
      Mix_FreeMusic(stream);
    }
    chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
      LogWarning("audio: sound \"" + name + "\" could not be read (" + Mix_GetError() + "); it plays silent");
    } else {
      // SDL_mixer keeps the buffer it converted the samples in (through
      // float and back), twice the size of the samples; keep the samples only.
      if (chunk->allocated && chunk->alen > 0) {
        // If the realloc fails, the old block is still valid and abuf keeps pointing at it.
        if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fitted);
      }
      int frequency = 0;
      int channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&frequency, &format, &channels);
      // Mix_LoadWAV has already converted the samples, so the length is worked out from the
      // device's format, not the file's.
      duration = PcmSeconds(chunk->alen, frequency, format, channels);
    }
  } else {
    // No device: the clip is silent, but its length is still known.
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // With no mixer to convert anything, the length comes from the file's own format, and the
    // buffer is dropped once it has been measured.
    if (SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) {
      duration = PcmSeconds(length, spec.freq, spec.format, spec.channels);
      SDL_FreeWAV(buffer);
    } else {
      LogWarning("audio: sound \"" + name + "\" could not be read (" + SDL_GetError() + ")");
    }
  }
  auto clip = std::make_shared<AudioClip>(name, chunk, duration);
  // Failed loads are cached as well, so a missing file is looked for and warned about once, not at
  // every request.
  clips_.emplace(name, clip);
  return clip;
}

void AudioSystem::AdvanceClock(double seconds) {
  // Zero, negative and NaN steps are dropped, so the clock never runs backwards and an ended voice
  // cannot come back.
  if (seconds > 0.0) clock_ += seconds;
}

void AudioSystem::SetGroupGain(AudioGroup group, float gain) {
  // Stored even without a device, because Record copies the gain into the play history.
  groupGains_[Index(group)] = Clamp01(gain);
  if (!deviceOpen_) return;
  for (int ch = 0; ch < channelCount(); ++ch) {
    const Slot& s = slots_[static_cast<std::size_t>(ch)];
    // Idle channels can be skipped, since StartVoice applies the current gain before it starts
    // anything on them.
    if (s.group == group && SlotSounding(s, ch)) ApplyVolume(ch);
  }
  if (stream_.group == group && SlotSounding(stream_, VoiceHandle::kStream)) ApplyStreamVolume();
}

bool AudioSystem::SlotSounding(const Slot& slot, int channel) const {
  if (!deviceOpen_ || !slot.clip) return false;
  // A 0.5 s clip started at clock 10.0 still sounds at 10.4 and has ended at 10.5. A looping voice
  // has no end here; it lasts until its clip is reset or its slot is taken over.
  if (frameClocked_) return slot.loop || clock_ - slot.startedAt < static_cast<double>(slot.clip->duration());
  // A slot keeps its clip after the voice has played out, so holding a clip does not prove that it
  // sounds; the mixer has to be asked.
  return channel == VoiceHandle::kStream ? Mix_PlayingMusic() != 0 : Mix_Playing(channel) != 0;
}

std::vector<VoiceHandle> AudioSystem::soundingVoices() const {
  std::vector<VoiceHandle> out;
  for (int ch = 0; ch < channelCount(); ++ch) {
    const Slot& s = slots_[static_cast<std::size_t>(ch)];
    if (SlotSounding(s, ch)) out.push_back({ch, s.generation});
  }
  if (SlotSounding(stream_, VoiceHandle::kStream)) out.push_back({VoiceHandle::kStream, stream_.generation});
  return out;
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
  // The oldest play makes room for the 4097th, while sequence_ goes on counting.
  if (plays_.size() >= kPlayHistory) plays_.pop_front();
  plays_.push_back(std::move(play));
}

int AudioSystem::FindFreeChannel() {
  // Only this thread starts channels, so a channel seen idle here stays idle
  // until we start it. (Frame-clocked, the mixer may still be playing out a
  // voice the clock has ended; starting the channel cuts it.)
  for (int ch = 0; ch < channelCount(); ++ch) {
    if (!SlotSounding(slots_[static_cast<std::size_t>(ch)], ch)) return ch;
  }
  // Channels grow by 16 at a time, from 32 to 48 and so on up to 128; beyond that the play is
  // recorded as inaudible.
  if (channelCount() >= kMaxChannels) return VoiceHandle::kNone;
  const int first = channelCount();
  const int allocated = Mix_AllocateChannels(std::min(kMaxChannels, first + 16));
  if (allocated <= first) return VoiceHandle::kNone;
  // Resizing may move the slots, so no Slot reference may be held across this call; StartVoice
  // takes its own afterwards.
  slots_.resize(static_cast<std::size_t>(allocated));
  for (int ch = first; ch < allocated; ++ch) Mix_Volume(ch, MIX_MAX_VOLUME);
  return first;
}

void AudioSystem::ApplyVolume(int channel) {
  const Slot& s = slots_[static_cast<std::size_t>(channel)];
  // A voice at 0.5 in a group at 0.5 is set to 32 of 128. The slot keeps the volume without the
  // gain, so a later gain change starts from the unscaled value.
  Mix_Volume(channel, ToMixVolume(s.volume * groupGain(s.group)));
}

void AudioSystem::ApplyStreamVolume() { Mix_VolumeMusic(ToMixVolume(stream_.volume * groupGain(stream_.group))); }

VoiceHandle AudioSystem::StartVoice(const VoiceRequest& request) {
  assert(request.clip && "StartVoice needs a clip");
  if (!request.clip) return {};
  const bool streamed = request.clip->streamed();
  int channel = VoiceHandle::kNone;
  // A silent clip or a closed device leaves the channel at kNone, so the play is recorded without
  // taking a channel.
  if (deviceOpen_ && !request.clip->silent()) channel = streamed ? VoiceHandle::kStream : FindFreeChannel();
  if (channel == VoiceHandle::kNone) {
    Record(request, false);
    return {};
  }
  // The new generation makes the handle of whatever had the slot stale (a
  // streamed clip takes the stream from the one playing).
  Slot& s = streamed ? stream_ : slots_[static_cast<std::size_t>(channel)];
  s.generation = ++nextGeneration_;
  s.volume = Clamp01(request.volume);
  s.group = request.group;
  s.clip = request.clip;
  s.startedAt = clock_;
  s.loop = request.loop;
  // Volume before start, so the first mixed block already has it.
  int started = -1;
  if (streamed) {
    ApplyStreamVolume();
    started = Mix_PlayMusic(request.clip->stream(), request.loop ? -1 : 1);  // halts the previous music first
  } else {
    ApplyVolume(channel);
    // The last argument counts repeats here, so 0 plays once, whereas Mix_PlayMusic above counts
    // plays and needs 1 for the same result.
    started = Mix_PlayChannel(channel, request.clip->chunk(), request.loop ? -1 : 0);
  }
  if (started < 0) {
    LogWarning(std::string("audio: could not play \"") + request.clip->name() + "\": " + Mix_GetError());
    // Without this reset a frame-clocked run would count the failed voice as sounding until its
    // length had passed.
    s.clip.reset();
    Record(request, false);
    return {};
  }
  Record(request, true);
  return {channel, s.generation};
}

const AudioSystem::Slot* AudioSystem::SlotOf(VoiceHandle voice) const {
  if (!deviceOpen_) return nullptr;
  const Slot* s = nullptr;
  if (voice.streamed()) {
    s = &stream_;
  } else if (voice.channel >= 0 && voice.channel < channelCount()) {
    s = &slots_[static_cast<std::size_t>(voice.channel)];
  }
  // A handle for generation 7 finds nothing once its channel has been given generation 8, so a
  // late call cannot touch the newer voice.
  return s && s->generation == voice.generation ? s : nullptr;
}

AudioSystem::Slot* AudioSystem::SlotOf(VoiceHandle voice) {
  return const_cast<Slot*>(static_cast<const AudioSystem*>(this)->SlotOf(voice));
}

bool AudioSystem::IsSounding(VoiceHandle voice) const {
  const Slot* s = SlotOf(voice);
  return s && SlotSounding(*s, voice.channel);
}

void AudioSystem::StopVoice(VoiceHandle voice) {
  Slot* s = SlotOf(voice);
  if (!s) return;
  // A new generation makes every handle to this voice stale at once.
  s->generation = ++nextGeneration_;
  if (voice.streamed()) {
    Mix_HaltMusic();
  } else {
    Mix_HaltChannel(voice.channel);
  }
  // The clip is let go after the halt, because this may be the last reference and would free the
  // samples.
  s->clip.reset();
}

void AudioSystem::SetVoiceVolume(VoiceHandle voice, float volume) {
  // This check also guarantees that SlotOf below is not null.
  if (!IsSounding(voice)) return;
  SlotOf(voice)->volume = Clamp01(volume);
  if (voice.streamed()) {
    ApplyStreamVolume();
  } else {
    ApplyVolume(voice.channel);
  }
}

}  // namespace engine
