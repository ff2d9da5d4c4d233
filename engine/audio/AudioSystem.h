// AudioSystem: the audio device (SDL2_mixer), the clip cache, the group gains
// and the record of what played. One instance, owned by the app, reached
// through EngineContext::audio. Everything here runs on the main thread; the
// mixer's own thread is never called back into engine state (channel state is
// polled with Mix_Playing, which takes the mixer's lock).
//
// Headless runs open SDL's dummy driver, so mixing, channel bookkeeping and
// timing behave as with a sound card. When no device opens at all the system
// runs silent: clips load as silent, nothing occupies a channel, and every
// play is still recorded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"

namespace engine {

class Assets;

// Mixing groups; each has a gain multiplied into every voice of the group.
enum class AudioGroup { kMusic, kEffects };

// One recorded play request (AudioSource::Play or PlayOneShot).
struct AudioPlay {
  std::string clip;            // clip name
  float volume = 1.0f;         // source volume × volume scale, before the group gain
  float groupGain = 1.0f;      // gain of the group when it started
  AudioGroup group = AudioGroup::kEffects;
  bool oneShot = false;        // PlayOneShot (true) or Play (false)
  bool loop = false;
  bool audible = false;        // got a mixer channel (false: silent clip, no device, all channels busy)
  std::uint64_t source = 0;    // id of the AudioSource (AudioSource::id())
  std::string sourceObject;    // name of the source's scene object
  double time = 0.0;           // game time (Time::time) at the request
  std::uint64_t sequence = 0;  // 1 for the first play since Init, counting on
};

// A voice started on a mixer channel. The generation tells a voice from a
// later one that reuses the channel after it finished.
struct VoiceHandle {
  int channel = -1;
  std::uint64_t generation = 0;
  bool valid() const { return channel >= 0; }
};

class AudioSystem : public Referenceable {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kOutputChannels = 2;
  static constexpr int kChunkSize = 1024;
  static constexpr int kInitialChannels = 32;
  static constexpr int kMaxChannels = 128;
  // The play record keeps this many of the latest plays.
  static constexpr std::size_t kPlayHistory = 4096;

  AudioSystem() = default;
  virtual ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Opens the device: 44.1 kHz stereo, 1024-sample chunks, 32 mixer channels
  // to start with. Call once, after SDL has started (headless: after the
  // dummy driver hint is set). Returns false when no device opened; the
  // system then runs silent but is still usable.
  bool Init(bool headless);
  // Stops every voice, frees the clips' sample data (cached clips become
  // silent) and closes the device. Called by the destructor; safe to repeat.
  void Shutdown();
  // Init has run (device open or silent).
  bool ready() const { return ready_; }
  // A mixer device is open and sounds are actually mixed.
  bool deviceOpen() const { return deviceOpen_; }

  // Where LoadClip finds "<assets>/sounds/<name>.wav". Set by the app; may be null.
  void SetAssets(const Assets* assets) { assets_ = assets; }

  // The clip of that name, loaded on first use from Assets::SoundPath(name)
  // and cached by name. A missing or unreadable file logs once and gives a
  // silent clip, whose plays are still recorded. Call after Init: a clip
  // loaded earlier stays silent.
  std::shared_ptr<AudioClip> LoadClip(const std::string& name);
  // As LoadClip, from an explicit file path, cached under `name`.
  std::shared_ptr<AudioClip> LoadClipFile(const std::string& name, const std::string& path);
  std::size_t clipCount() const { return clips_.size(); }

  // Group gains in 0..1 (clamped), applied at once to every sounding voice of
  // the group, one-shots included (an ad ducks the music with kMusic).
  void SetGroupGain(AudioGroup group, float gain);
  float groupGain(AudioGroup group) const { return groupGains_[Index(group)]; }

  // What played, oldest first: the last kPlayHistory plays.
  const std::deque<AudioPlay>& plays() const { return plays_; }
  void ClearPlays() { plays_.clear(); }
  // Plays recorded since Init, including those the history no longer holds.
  std::uint64_t playCount() const { return sequence_; }

  // Mixer channels currently sounding (any owner), and how many exist.
  int soundingChannels() const;
  int channelCount() const { return static_cast<int>(slots_.size()); }

  // --- Voices: the layer AudioSource plays through. Game code plays sounds
  // through an AudioSource, not through these.
  struct VoiceRequest {
    std::shared_ptr<AudioClip> clip;  // must not be null
    float volume = 1.0f;              // 0..1, before the group gain
    AudioGroup group = AudioGroup::kEffects;
    bool loop = false;
    bool oneShot = false;
    std::uint64_t source = 0;
    std::string_view sourceObject;
    double time = 0.0;
  };
  // Records the play and starts it on a free channel. The handle is invalid
  // when nothing sounds (silent clip, no device, every channel busy).
  VoiceHandle StartVoice(const VoiceRequest& request);
  // Whether the voice is still sounding (false once it ended, was stopped or
  // its channel went to another voice).
  bool IsSounding(VoiceHandle voice) const;
  // Stops the voice if it still sounds; a handle of a finished voice is ignored.
  void StopVoice(VoiceHandle voice);
  // Changes a sounding voice's volume (0..1, before the group gain).
  void SetVoiceVolume(VoiceHandle voice, float volume);
  // A fresh id for an AudioSource (never 0).
  std::uint64_t NewSourceId() { return ++lastSourceId_; }

 private:
  struct Slot {
    std::uint64_t generation = 0;
    float volume = 1.0f;
    AudioGroup group = AudioGroup::kEffects;
    std::shared_ptr<AudioClip> clip;  // keeps the samples alive while they sound
  };

  static std::size_t Index(AudioGroup group) { return group == AudioGroup::kMusic ? 0 : 1; }
  void Record(const VoiceRequest& request, bool audible);
  int FindFreeChannel();
  void ApplyVolume(int channel);
  bool Owns(VoiceHandle voice) const;

  const Assets* assets_ = nullptr;
  bool ready_ = false;
  bool deviceOpen_ = false;
  bool audioSubsystemStarted_ = false;
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
  std::array<float, 2> groupGains_{1.0f, 1.0f};
  std::vector<Slot> slots_;
  std::uint64_t nextGeneration_ = 0;
  std::deque<AudioPlay> plays_;
  std::uint64_t sequence_ = 0;
  std::uint64_t lastSourceId_ = 0;
};

}  // namespace engine
