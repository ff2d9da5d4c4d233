// AudioSystem: the audio device (SDL2_mixer), the clip cache, the group gains
// and the record of what played. One instance, owned by the app, reached
// through EngineContext::audio. Everything here runs on the main thread; the
// mixer's own thread is never called back into engine state.
//
// When a voice has ended depends on the run:
// - In a window a voice sounds until the mixer has played it out (polled with
//   Mix_Playing, which takes the mixer's lock).
// - Headless runs open SDL's dummy driver, which mixes in real time like a
//   sound card, but nothing reads its progress: a voice sounds until the
//   audio clock, which the app advances by each frame's real duration
//   (AdvanceClock), has passed the clip's length; a looping voice until it is
//   stopped. So a headless run hears the same voices at the same frames on an
//   idle machine and on a loaded one, where the mixer thread may stall for
//   seconds.
// When no device opens at all the system runs silent: clips load as silent,
// nothing occupies a channel, and every play is still recorded.
//
// Clips longer than kStreamAboveSeconds (music) are not decoded into memory:
// they play on the mixer's one music stream, read from their file as they
// play. A streamed clip started while another one sounds takes the stream
// over, and the voice that had it ends.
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

// A voice started on a mixer channel or on the music stream. The generation
// tells a voice from a later one that reuses the channel after it finished.
struct VoiceHandle {
  static constexpr int kNone = -1;
  static constexpr int kStream = -2;  // the music stream (a streamed clip)
  int channel = kNone;
  std::uint64_t generation = 0;
  bool valid() const { return channel != kNone; }
  bool streamed() const { return channel == kStream; }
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
  // Longer clips stream from their file. Decoded whole, a clip costs 176 KB
  // a second in the mixer's format (44.1 kHz 16-bit stereo), and SDL_mixer
  // keeps the larger buffer it converted in: 8 MB for a music track of 23 s.
  static constexpr double kStreamAboveSeconds = 8.0;

  AudioSystem() = default;
  virtual ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Opens the device: 44.1 kHz stereo, 1024-sample chunks, 32 mixer channels
  // to start with. Call once, after SDL has started (headless: after the
  // dummy driver hint is set). `headless` also makes voices end by the audio
  // clock instead of the mixer (see the top of this file). Returns false when
  // no device opened; the system then runs silent but is still usable.
  bool Init(bool headless);
  // Stops every voice, frees the clips' sample data (cached clips become
  // silent) and closes the device. Called by the destructor; safe to repeat.
  void Shutdown();
  // Init has run (device open or silent).
  bool ready() const { return ready_; }
  // A mixer device is open and sounds are actually mixed.
  bool deviceOpen() const { return deviceOpen_; }

  // Advances the audio clock by one frame's real duration in seconds (the
  // time scale does not apply: a paused game lets its sounds finish). The
  // app calls it at the start of every frame.
  void AdvanceClock(double seconds);
  // Seconds the audio clock has advanced since Init.
  double clock() const { return clock_; }
  // Whether voices end by the audio clock (headless) rather than the mixer.
  bool frameClocked() const { return frameClocked_; }

  // Where LoadClip finds "<assets>/sounds/<name>.wav". Set by the app; may be null.
  void SetAssets(const Assets* assets) { assets_ = assets; }

  // The clip of that name, loaded on first use from Assets::SoundPath(name)
  // and cached by name; longer than kStreamAboveSeconds, it is a streamed
  // clip. A missing or unreadable file logs once and gives a silent clip,
  // whose plays are still recorded. Call after Init: a clip loaded earlier
  // stays silent.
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

  // Voices currently sounding (any owner): on mixer channels, in channel
  // order, then the music stream's. Their mixer volumes are Mix_Volume of the
  // channel and Mix_VolumeMusic.
  std::vector<VoiceHandle> soundingVoices() const;
  int soundingVoiceCount() const { return static_cast<int>(soundingVoices().size()); }
  // Mixer channels that exist (the music stream is not one of them).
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
  // its channel or the stream went to another voice).
  bool IsSounding(VoiceHandle voice) const;
  // Stops the voice if it still sounds; a handle of a finished voice is ignored.
  void StopVoice(VoiceHandle voice);
  // Changes a sounding voice's volume (0..1, before the group gain).
  void SetVoiceVolume(VoiceHandle voice, float volume);
  // A fresh id for an AudioSource (never 0).
  std::uint64_t NewSourceId() { return ++lastSourceId_; }

 private:
  // What plays on one mixer channel or on the music stream.
  struct Slot {
    std::uint64_t generation = 0;
    float volume = 1.0f;
    AudioGroup group = AudioGroup::kEffects;
    // Keeps the samples alive while they may still be mixed; reset when the
    // voice is stopped (never while the mixer could still read them).
    std::shared_ptr<AudioClip> clip;
    double startedAt = 0.0;  // audio clock at the start
    bool loop = false;
  };

  static std::size_t Index(AudioGroup group) { return group == AudioGroup::kMusic ? 0 : 1; }
  void Record(const VoiceRequest& request, bool audible);
  int FindFreeChannel();
  void ApplyVolume(int channel);
  void ApplyStreamVolume();
  Slot* SlotOf(VoiceHandle voice);
  const Slot* SlotOf(VoiceHandle voice) const;
  // Whether what was started on `channel` (or the stream) still sounds.
  bool SlotSounding(const Slot& slot, int channel) const;

  const Assets* assets_ = nullptr;
  bool ready_ = false;
  bool deviceOpen_ = false;
  bool audioSubsystemStarted_ = false;
  bool frameClocked_ = false;
  double clock_ = 0.0;
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
  std::array<float, 2> groupGains_{1.0f, 1.0f};
  std::vector<Slot> slots_;
  Slot stream_;
  std::uint64_t nextGeneration_ = 0;
  std::deque<AudioPlay> plays_;
  std::uint64_t sequence_ = 0;
  std::uint64_t lastSourceId_ = 0;
};

}  // namespace engine
