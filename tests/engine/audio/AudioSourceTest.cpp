// AudioSource and AudioSystem on SDL's dummy device: what is recorded, which
// voices sound and at what mixer volume, and when sounds stop. Headless, a
// voice ends by the audio clock that frames advance, never by the dummy
// device's real-time progress, so none of this depends on the machine's load.
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Assets.h"
#include "game/Config.h"
#include "tests/support/SceneFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioGroup;
using engine::AudioSource;
using engine::AudioSystem;

// Builds the full path that LoadClipFile takes. "Jump" becomes the build asset folder followed by
// /sounds/Jump.wav, while LoadClip takes the bare name.
std::string SoundFile(const std::string& name) {
  return std::string(game::config::kBuildAssetDir) + "/sounds/" + name + ".wav";
}

// Mixer volumes (0..128) of every sounding voice (its channel's, or the music
// stream's), sorted.
std::vector<int> SoundingVolumes(const AudioSystem& audio) {
  std::vector<int> out;
  for (const engine::VoiceHandle v : audio.soundingVoices()) {
    // Passing -1 to either SDL_mixer call reads the volume without changing it. A streamed voice
    // has no mixer channel of its own, so its level comes from the music stream.
    out.push_back(v.streamed() ? Mix_VolumeMusic(-1) : Mix_Volume(v.channel, -1));
  }
  // Sorted, the result doesn't depend on the order in which voices are reported, so the tests list
  // their expected volumes from quietest to loudest.
  std::sort(out.begin(), out.end());
  return out;
}

int Mix128(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

// Gives each test a scene with two independent sources, so that a test can act on one and check
// that the other is left alone, plus two short clips and one long streamed one.
class AudioSourceTest : public testsupport::SceneFixture {
 protected:
  void SetUp() override {
    audio = ctx().audio;
    ASSERT_NE(audio, nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use a
    // missing system or a closed device.
    ASSERT_TRUE(audio->deviceOpen()) << "the dummy audio device should open headless";
    jump = audio->LoadClipFile("Jump", SoundFile("Jump"));
    click = audio->LoadClipFile("Click", SoundFile("Click"));
    music = audio->LoadClipFile("MusicRun", SoundFile("MusicRun"));
    // Several tests end voices by stepping frames, which works only if frames drive the audio
    // clock.
    ASSERT_TRUE(audio->frameClocked());
    ASSERT_FALSE(jump->silent());
    ASSERT_FALSE(music->silent());
    Build("AudioTest", [](engine::Scene& s) {
      s.CreateObject("Speaker").Add<AudioSource>();
      s.CreateObject("Other").Add<AudioSource>();
    });
    // These pointers belong to the scene built above. A test that builds another scene has to look
    // its sources up again before using them.
    source = Find("Speaker")->Get<AudioSource>();
    other = Find("Other")->Get<AudioSource>();
  }

  AudioSystem* audio = nullptr;
  // The fixture shares ownership of the clips, so they stay usable when a test replaces the scene.
  std::shared_ptr<AudioClip> jump, click, music;
  AudioSource* source = nullptr;
  AudioSource* other = nullptr;
};

TEST_F(AudioSourceTest, OneShotIsRecordedAtVolumeTimesScale) {
  source->SetVolume(0.5f);
  // The source volume and the one-shot's scale multiply: 0.5 * 0.8 = 0.4, which the mixer holds as
  // 51 of 128.
  source->PlayOneShot(jump, 0.8f);

  // One entry shows that loading clips in SetUp records nothing; only plays do.
  ASSERT_EQ(audio->plays().size(), 1u);
  const engine::AudioPlay& p = audio->plays().back();
  EXPECT_EQ(p.clip, "Jump");
  EXPECT_FLOAT_EQ(p.volume, 0.4f);
  EXPECT_TRUE(p.oneShot);
  EXPECT_TRUE(p.audible);
  EXPECT_EQ(p.group, AudioGroup::kEffects);
  EXPECT_EQ(p.source, source->id());
  EXPECT_EQ(p.sourceObject, "Speaker");
  EXPECT_EQ(SoundingVolumes(*audio), std::vector<int>{Mix128(0.4f)});
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, VolumeChangeKeepsSoundingOneShotsButMovesTheMainClip) {
  source->clip = music;
  source->loop = true;
  source->Play();
  // Starts while the source is still at full volume, and that is the level this voice must keep.
  source->PlayOneShot(jump, 1.0f);
  source->SetVolume(0.3f);
  // The main clip follows at once; the sounding one-shot keeps full volume.
  EXPECT_EQ(SoundingVolumes(*audio), (std::vector<int>{Mix128(0.3f), MIX_MAX_VOLUME}));

  source->PlayOneShot(jump, 0.5f);
  ASSERT_EQ(audio->plays().size(), 3u);
  // Entry 1 is the first one-shot. Its recorded volume is the one it started with, not rewritten
  // by the later SetVolume.
  EXPECT_FLOAT_EQ(audio->plays()[1].volume, 1.0f);
  // The new one-shot starts from the current source volume: 0.3 * 0.5 = 0.15. The three voices
  // then sit at 19, 38 and 128.
  EXPECT_FLOAT_EQ(audio->plays()[2].volume, 0.15f);
  EXPECT_EQ(SoundingVolumes(*audio), (std::vector<int>{Mix128(0.15f), Mix128(0.3f), MIX_MAX_VOLUME}));
}

TEST_F(AudioSourceTest, GroupGainScalesItsGroupOnly) {
  source->clip = music;
  source->group = AudioGroup::kMusic;
  source->loop = true;
  source->Play();
  // This source keeps its default group, effects, so its voice must stay at 128 through each music
  // gain change below.
  other->PlayOneShot(jump, 1.0f);

  audio->SetGroupGain(AudioGroup::kMusic, 0.25f);
  EXPECT_EQ(SoundingVolumes(*audio), (std::vector<int>{Mix128(0.25f), MIX_MAX_VOLUME}));
  // A volume change under a ducked group keeps the duck.
  source->SetVolume(0.5f);
  // Source volume and group gain are kept apart and multiplied: 0.5 * 0.25 = 0.125, or 16 of 128.
  // Because neither overwrites the other, setting the gain back to 1 brings the music to 0.5, or
  // 64.
  EXPECT_EQ(SoundingVolumes(*audio), (std::vector<int>{Mix128(0.125f), MIX_MAX_VOLUME}));
  audio->SetGroupGain(AudioGroup::kMusic, 1.0f);
  EXPECT_EQ(SoundingVolumes(*audio), (std::vector<int>{Mix128(0.5f), MIX_MAX_VOLUME}));
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipOnOneChannel) {
  source->clip = music;
  source->Play();
  source->Play();
  EXPECT_EQ(source->soundingVoices(), 1);
  EXPECT_EQ(audio->soundingVoiceCount(), 1);
  // Both calls are recorded, although the second replaced the first voice instead of adding one.
  EXPECT_EQ(audio->plays().size(), 2u);
}

TEST_F(AudioSourceTest, StopEndsTheMainClipAndEveryOneShotOfThatSourceOnly) {
  source->clip = music;
  source->loop = true;
  source->Play();
  source->PlayOneShot(jump, 1.0f);
  source->PlayOneShot(jump, 0.5f);
  other->PlayOneShot(jump, 1.0f);
  // The looping main clip and two one-shots make three voices for this source; the fourth in the
  // system's count belongs to the other source and must survive the Stop.
  EXPECT_EQ(source->soundingVoices(), 3);
  EXPECT_EQ(audio->soundingVoiceCount(), 4);

  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->soundingVoices(), 0);
  EXPECT_EQ(audio->soundingVoiceCount(), 1);
  EXPECT_TRUE(other->isPlaying());
}

TEST_F(AudioSourceTest, StaleHandleNeverStopsAVoiceThatReusedItsChannel) {
  source->PlayOneShot(click, 1.0f);
  // The click has to end by itself, not through Stop, so that the source may still hold a handle
  // to a voice that is over.
  ASSERT_TRUE(StepUntil([this] { return !source->isPlaying(); }, 10)) << "a 50 ms click outlived 10 frames";
  other->PlayOneShot(jump, 1.0f);  // takes the channel the click had
  // Confirms that the jump really landed on channel 0, the one the click used. Otherwise the Stop
  // below would prove nothing about reused channels.
  ASSERT_EQ(audio->soundingVoices().front().channel, 0);
  source->Stop();
  EXPECT_TRUE(other->isPlaying());
}

// A voice lasts its clip's length in frames, whatever the dummy device's
// real-time mixing did meanwhile; a looping one lasts until it is stopped.
TEST_F(AudioSourceTest, VoicesEndByTheAudioClock) {
  // The division rounds down, so frames - 1 steps always fall short of the clip's end and frames +
  // 1 steps always pass it. The two checks below stand on either side of the end without relying
  // on an exact hit.
  const int frames = static_cast<int>(jump->duration() / engine::App::kHeadlessFrameTime);
  ASSERT_GT(frames, 4);
  source->PlayOneShot(jump, 1.0f);
  Step(frames - 1);
  EXPECT_TRUE(source->isPlaying());
  Step(2);
  EXPECT_FALSE(source->isPlaying());

  source->clip = music;
  source->loop = true;
  source->Play();
  other->clip = music;
  // The mixer has one music stream, so this ends the first source's voice. After the other source
  // stops, the next Play has to start a fresh looping voice that owes nothing to the lost one.
  other->Play();  // takes the music stream over
  other->Stop();
  source->Play();
  // Moves the clock by three clip lengths in one call, without running frames. Only a looping
  // voice can still be sounding after that.
  audio->AdvanceClock(3.0 * music->duration());
  EXPECT_TRUE(source->isPlaying());
  source->loop = false;
  source->Play();
  // The extra 0.01 s puts the clock just past the end of the clip, so the check doesn't depend on
  // how an exact tie is decided.
  audio->AdvanceClock(music->duration() + 0.01);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(audio->soundingVoiceCount(), 0);
}

// Music is read from its file as it plays, on the mixer's one music stream:
// at the source's volume times the group gain, looping, and a second streamed
// clip takes the stream over without the first owner being able to cut it.
TEST_F(AudioSourceTest, LongClipsStreamOnTheMusicStream) {
  EXPECT_TRUE(music->streamed());
  // A streamed clip has no decoded chunk, yet it isn't silent. A null chunk alone therefore must
  // not be taken to mean that a clip can't sound.
  EXPECT_EQ(music->chunk(), nullptr);
  EXPECT_FALSE(music->silent());
  EXPECT_FALSE(jump->streamed());
  EXPECT_NE(jump->chunk(), nullptr);

  source->clip = music;
  source->group = AudioGroup::kMusic;
  source->loop = true;
  source->SetVolume(0.6f);
  // Volume and gain are both set before Play, so the voice must start at their product: 0.6 * 0.5
  // = 0.3, or 38 of 128.
  audio->SetGroupGain(AudioGroup::kMusic, 0.5f);
  source->Play();
  ASSERT_EQ(audio->soundingVoices().size(), 1u);
  EXPECT_TRUE(audio->soundingVoices().front().streamed());
  // Asks SDL_mixer itself, so the check covers the real stream and not just the system's own
  // bookkeeping.
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), Mix128(0.3f));
  EXPECT_TRUE(audio->plays().back().loop);
  EXPECT_TRUE(audio->plays().back().audible);

  auto menu = audio->LoadClipFile("MusicMenu", SoundFile("MusicMenu"));
  ASSERT_TRUE(menu->streamed());
  other->clip = menu;
  other->group = AudioGroup::kMusic;
  other->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(other->isPlaying());
  // The second source's volume was never changed and counts as 1, so only the group gain of 0.5
  // remains. The level of 0.3 from the previous owner must not linger on the shared stream.
  EXPECT_EQ(Mix_VolumeMusic(-1), Mix128(0.5f));
  source->Stop();  // its handle is stale: the menu music keeps playing
  EXPECT_TRUE(other->isPlaying());
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  other->Stop();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// Every way a source leaves the game silences it.
TEST_F(AudioSourceTest, SourceLeavingTheGameStopsItsSounds) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The actions read the source member when they run, not when this list is made, so each one
  // works on the scene that the loop has just built.
  const std::vector<Case> cases{
      {"hiding the object", [this] { Find("Speaker")->SetActive(false); }},
      {"disabling the component", [this] { source->SetEnabled(false); }},
      {"destroying the object",
       [this] {
         // Destruction is deferred to the end of the frame, so a step is needed before the sounds
         // can be expected to stop.
         Find("Speaker")->Destroy();
         Step();
       }},
      {"unloading the scene", [this] { Build("Empty", [](engine::Scene& s) { s.CreateObject("Nothing"); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh scene, because the one before it hid, disabled, destroyed or
    // unloaded its speaker.
    Build("AudioTest", [](engine::Scene& s) {
      s.CreateObject("Speaker").Add<AudioSource>();
      s.CreateObject("Other").Add<AudioSource>();
    });
    source = Find("Speaker")->Get<AudioSource>();
    source->clip = music;
    source->loop = true;
    source->Play();
    source->PlayOneShot(jump, 1.0f);
    // One voice is the looping stream and one is a channel one-shot, so both kinds must be
    // silenced. The loop would never end by itself.
    ASSERT_EQ(audio->soundingVoiceCount(), 2);
    c.act();
    EXPECT_EQ(audio->soundingVoiceCount(), 0);
  }
}

TEST_F(AudioSourceTest, InactiveSourceDoesNotPlay) {
  Find("Speaker")->SetActive(false);
  source->clip = music;
  source->Play();
  source->PlayOneShot(jump, 1.0f);
  // An inactive source leaves no record at all, unlike a silent clip on an active source, which is
  // recorded as not audible.
  EXPECT_TRUE(audio->plays().empty());
  EXPECT_EQ(audio->soundingVoiceCount(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheSourceBecomesActive) {
  auto clipForScene = music;
  Build("Awake", [clipForScene](engine::Scene& s) {
    auto& src = s.CreateObject("Music").Add<AudioSource>();
    src.clip = clipForScene;
    src.loop = true;
    src.group = AudioGroup::kMusic;
    // The fields are filled in after Add has returned, and the recorded play carries the loop
    // flag, so playback must not begin inside Add.
    src.playOnAwake = true;
  });
  auto* player = Find("Music")->Get<AudioSource>();
  EXPECT_TRUE(player->isPlaying());
  ASSERT_EQ(audio->plays().size(), 1u);
  EXPECT_TRUE(audio->plays().back().loop);

  Find("Music")->SetActive(false);
  EXPECT_FALSE(player->isPlaying());
  // Showing the object again starts the clip again and records a second play, so the automatic
  // start follows each activation and not just the first.
  Find("Music")->SetActive(true);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(audio->plays().size(), 2u);
}

TEST_F(AudioSourceTest, PausedGameKeepsSounding) {
  source->clip = music;
  source->Play();
  ctx().time.SetTimeScale(0.0f);
  // The clip lasts over 22 seconds, far longer than ten frames, so it can't simply run out here.
  // Only a pause that wrongly reached the audio would end it.
  Step(10);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, ManyOneShotsGrowTheChannelPool) {
  // No frame runs inside this loop, so no voice can end and free its channel. The last eight plays
  // find the initial channels taken, and the pool must grow.
  for (int i = 0; i < AudioSystem::kInitialChannels + 8; ++i) source->PlayOneShot(jump, 1.0f);
  EXPECT_EQ(source->soundingVoices(), AudioSystem::kInitialChannels + 8);
  // The pool may grow by more than was asked for, so only a lower bound is checked.
  EXPECT_GE(audio->channelCount(), AudioSystem::kInitialChannels + 8);
  source->Stop();
  EXPECT_EQ(audio->soundingVoiceCount(), 0);
}

TEST_F(AudioSourceTest, LoadClipCachesByName) {
  auto a = audio->LoadClip("NoSuchSound");
  auto b = audio->LoadClip("NoSuchSound");
  // A name without a sound file still yields a clip object, and that object is cached like any
  // other.
  EXPECT_EQ(a.get(), b.get());
  // SetUp loaded this clip by path under the name "Jump", and a lookup by name finds the same
  // object, so both ways of loading share one cache.
  EXPECT_EQ(audio->LoadClip("Jump").get(), jump.get());
}

TEST_F(AudioSourceTest, LoadClipFindsTheSoundInTheAssetFolder) {
  ASSERT_TRUE(ctx().assets->Load(game::config::kBuildAssetDir, nullptr));
  auto confirm = audio->LoadClip("Confirm");
  EXPECT_FALSE(confirm->silent());
  EXPECT_EQ(confirm->name(), "Confirm");
  EXPECT_GT(confirm->duration(), 0.3f);
}

TEST_F(AudioSourceTest, MissingClipLogsOnceIsSilentAndStillRecorded) {
  int warnings = 0;
  auto previous = engine::SetLogSink([&warnings](engine::LogLevel, std::string_view m) {
    if (m.find("NoSuchSound") != std::string_view::npos) ++warnings;
  });
  auto missing = audio->LoadClip("NoSuchSound");
  // Answered from the cache, which is why the warning is counted once and not twice.
  audio->LoadClip("NoSuchSound");
  // The sink refers to a local counter, so the previous one must be back before this test returns.
  // It is restored before the first assertion that could leave early.
  engine::SetLogSink(previous);

  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(missing->silent());
  EXPECT_EQ(missing->duration(), 0.0f);
  source->SetVolume(0.5f);
  source->PlayOneShot(missing, 0.5f);
  ASSERT_EQ(audio->plays().size(), 1u);
  EXPECT_EQ(audio->plays().back().clip, "NoSuchSound");
  EXPECT_FLOAT_EQ(audio->plays().back().volume, 0.25f);
  EXPECT_FALSE(audio->plays().back().audible);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayRecordIsBounded) {
  // A silent clip starts no voice, so this many plays can't grow the channel pool.
  auto missing = audio->LoadClip("NoSuchSound");
  const std::size_t total = AudioSystem::kPlayHistory + 100;
  for (std::size_t i = 0; i < total; ++i) source->PlayOneShot(missing, 1.0f);
  EXPECT_EQ(audio->plays().size(), AudioSystem::kPlayHistory);
  EXPECT_EQ(audio->playCount(), total);
  // Sequence numbers start at 1. With 100 more plays than the history holds, entries 1 to 100 are
  // dropped and 101 is the oldest left, while playCount still counts them all.
  EXPECT_EQ(audio->plays().front().sequence, 101u);
  EXPECT_EQ(audio->plays().back().sequence, total);
  audio->ClearPlays();
  EXPECT_TRUE(audio->plays().empty());
}

TEST_F(AudioSourceTest, ClipDurationComesFromTheFile) {
  EXPECT_NEAR(jump->duration(), 0.25f, 0.002f);
  // With four beats to the bar, 12 bars are 48 beats, and 48 * 60 / 126 = 160 / 7, about 22.857
  // seconds.
  EXPECT_NEAR(music->duration(), 160.0f / 7.0f, 0.002f);  // 12 bars at 126 BPM
}

// Without any device the system still answers: silent clips with their
// lengths, plays recorded, nothing sounding.
TEST(AudioSystemSilent, WorksWithoutADevice) {
  // Init is never called on this system, so each answer below has to come without a mixer.
  AudioSystem silent;
  auto clip = silent.LoadClipFile("Jump", SoundFile("Jump"));
  EXPECT_TRUE(clip->silent());
  EXPECT_NEAR(clip->duration(), 0.25f, 0.002f);

  AudioSystem::VoiceRequest r;
  r.clip = clip;
  r.volume = 0.7f;
  const engine::VoiceHandle v = silent.StartVoice(r);
  EXPECT_FALSE(v.valid());
  // Asking about an invalid handle is allowed and simply answers false.
  EXPECT_FALSE(silent.IsSounding(v));
  ASSERT_EQ(silent.plays().size(), 1u);
  EXPECT_FALSE(silent.plays().back().audible);
  EXPECT_EQ(silent.soundingVoiceCount(), 0);
}

}  // namespace

namespace {

// When not even the dummy driver opens, Init says so and the system carries
// on silent.
TEST(AudioSystemSilent, InitWithoutAnyDriverRunsSilent) {
  // Override priority is needed because a driver named in the environment would otherwise win over
  // the hint.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  engine::AudioSystem audio;
  const bool opened = audio.Init(true);
  // Hints are global to the process. This one is cleared right after Init so that later tests can
  // open the dummy device.
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  EXPECT_FALSE(opened);
  // The system counts as ready even though Init returned false; only deviceOpen tells whether
  // there is a device.
  EXPECT_TRUE(audio.ready());
  EXPECT_FALSE(audio.deviceOpen());

  auto clip = audio.LoadClipFile("Jump", SoundFile("Jump"));
  EXPECT_TRUE(clip->silent());
  engine::AudioSystem::VoiceRequest r;
  r.clip = clip;
  EXPECT_FALSE(audio.StartVoice(r).valid());
  EXPECT_EQ(audio.plays().size(), 1u);
}

}  // namespace
