// Music, volumes, button sounds and the purring cat, in the real scenes.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "game/ui/MusicVolumeChanger.h"
#include "tests/game/ui/MenuFixture.h"

namespace {

using game::MusicVolumeChanger;

TEST(VolumeQuantiseTest, RoundsToTenthsWithHalvesToEven) {
  struct Case {
    float in;
    float out;
  };
  // 0.25 is 2.5 tenths, a tie that goes to the even 2, giving 0.2; 0.75 is 7.5 tenths and goes to
  // 8, giving 0.8. Rounding halves up would turn the first into 0.3.
  for (const Case& c : {Case{0.25f, 0.2f}, Case{0.75f, 0.8f}, Case{0.64f, 0.6f}, Case{0.66f, 0.7f},
                        Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.04f, 0.0f}}) {
    EXPECT_FLOAT_EQ(MusicVolumeChanger::Quantise(c.in), c.out) << c.in;
  }
  // A snapped value maps to itself exactly, so the slider rests there.
  for (int k = 0; k <= 10; ++k) {
    const float snapped = MusicVolumeChanger::Quantise(static_cast<float>(k) / 10.0f);
    // EXPECT_EQ on purpose: EXPECT_FLOAT_EQ would let a difference in the last bits through.
    EXPECT_EQ(MusicVolumeChanger::Quantise(snapped), snapped) << k;
  }
}

class AudioTest : public menutest::MenuFixture {
 protected:
  engine::AudioSystem& Audio() { return *ctx().audio; }
  // Counts the plays in the log, not the voices sounding now. The tests below rely on the count
  // carrying on across scene loads.
  int Plays(const std::string& clip) {
    int n = 0;
    for (const engine::AudioPlay& p : Audio().plays()) n += p.clip == clip ? 1 : 0;
    return n;
  }
  // The newest log entry for the clip, or null if it has not played. The pointer leads into the
  // log, so read it before the game plays anything more.
  const engine::AudioPlay* Last(const std::string& clip) {
    const engine::AudioPlay* last = nullptr;
    for (const engine::AudioPlay& p : Audio().plays()) {
      if (p.clip == clip) last = &p;
    }
    return last;
  }
  engine::Slider& SliderNamed(const std::string& name) { return *Obj(name).Get<engine::Slider>(); }
  // The cat's purr area on screen.
  engine::Vec2 CatOnScreen() {
    engine::Camera* cam = engine::Camera::Main(scene());
    const engine::Vec3 cat = Obj("MenuCat").GetTransform().position();
    // The point lies 0.8 world units above the cat object's own position, and is converted to
    // screen coordinates because touches are given in those.
    return cam->WorldToScreen({cat.x, cat.y + 0.8f, 0.0f});
  }
};

TEST_F(AudioTest, FirstStartPlaysTheMenuMusicAtFullVolume) {
  LoadMenu();
  EXPECT_FLOAT_EQ(SliderNamed("MusicSlider").value(), 1.0f);
  EXPECT_FLOAT_EQ(SliderNamed("EffectsSlider").value(), 1.0f);
  const engine::AudioPlay* music = Last("MusicMenu");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(Plays("MusicMenu"), 1);
  EXPECT_FLOAT_EQ(music->volume, 1.0f);
  EXPECT_EQ(music->group, engine::AudioGroup::kMusic);
  EXPECT_TRUE(music->loop);
  EXPECT_EQ(Plays("MusicRun"), 0);
}

TEST_F(AudioTest, TheMusicSliderStoresTenthsAndTheMusicFollowsAtOnce) {
  LoadMenu();
  Tap("SettingsButton");
  engine::Slider& music = SliderNamed("MusicSlider");
  auto* source = Obj("MenuMusic").Get<engine::AudioSource>();

  // No frame runs between setting the value and the checks, so the snapped slider, the store and
  // the playing source must all be updated within this call.
  music.SetValue(0.25f);
  EXPECT_FLOAT_EQ(music.value(), 0.2f);
  EXPECT_FLOAT_EQ(ctx().store->GetFloat("musicVolume"), 0.2f);
  EXPECT_FLOAT_EQ(source->volume(), 0.2f);

  music.SetValue(0.75f);
  EXPECT_FLOAT_EQ(music.value(), 0.8f);
  EXPECT_FLOAT_EQ(source->volume(), 0.8f);
  EXPECT_EQ(Plays("MusicMenu"), 1);  // followed, not restarted

  // A drag across the slider lands on a step too.
  const engine::Rect r = Obj("MusicSlider").Get<engine::RectTransform>()->ScreenRect();
  TapAt({r.x + r.w * 0.33f, r.y + r.h * 0.5f});
  const float v = music.value();
  // Where on the track the tap lands depends on the slider's layout, so the test asks only that
  // the value is already a whole tenth, not which one.
  EXPECT_FLOAT_EQ(v, MusicVolumeChanger::Quantise(v));
  EXPECT_FLOAT_EQ(source->volume(), v);

  // Kept for the next visit.
  LoadMenu();
  // The menu was loaded again, so the slider is looked up afresh; the references taken above
  // belong to the earlier scene.
  EXPECT_FLOAT_EQ(SliderNamed("MusicSlider").value(), v);
  EXPECT_FLOAT_EQ(Last("MusicMenu")->volume, v);
}

TEST_F(AudioTest, AnEffectTakesTheVolumeOfItsStart) {
  LoadMenu();
  Tap("SettingsButton");
  EXPECT_FLOAT_EQ(Last("Click")->volume, 1.0f);
  SliderNamed("EffectsSlider").SetValue(0.5f);
  EXPECT_FLOAT_EQ(ctx().store->GetFloat("sfxVolume"), 0.5f);
  // Taken after the slider moved, so a higher count shows that the Done tap started a sound. The
  // volume of 0.5 then tells its click from the opening one, which played at 1.0.
  const std::uint64_t before = Audio().playCount();
  Tap("SettingsDone");
  ASSERT_GT(Audio().playCount(), before);
  EXPECT_FLOAT_EQ(Last("Click")->volume, 0.5f);
  EXPECT_FLOAT_EQ(SliderNamed("EffectsSlider").value(), 0.5f);
}

TEST_F(AudioTest, TappingTheCatPurrsOncePerNewTouch) {
  LoadMenu();
  const engine::Vec2 cat = CatOnScreen();
  TapAt(cat);
  EXPECT_EQ(Plays("CatPurr"), 1);

  // Held and moved: no second purr.
  app().input().PressFinger(0, cat);
  Step();
  // The earlier tap made one purr and this new press adds the second; the move and the ten held
  // frames after it must add none.
  EXPECT_EQ(Plays("CatPurr"), 2);
  app().input().MoveFinger(0, cat + engine::Vec2{5.0f, 5.0f});
  Step(10);
  app().input().ReleaseFinger(0);
  Step();
  EXPECT_EQ(Plays("CatPurr"), 2);
  // Each purr cut the one before.
  EXPECT_EQ(Obj("UIAudio").Get<engine::AudioSource>()->soundingVoices(), 1);

  // The sky has no collider; another tag is not the purr area.
  TapAt({ctx().screen.width * 0.5f, ctx().screen.height * 0.6f});
  // The same spot purred before, so with only the tag changed, silence shows that the tag decides
  // and not the position alone.
  Obj("MenuCat").SetTag("Untagged");
  TapAt(cat);
  EXPECT_EQ(Plays("CatPurr"), 2);
}

TEST_F(AudioTest, ATapOnAButtonOverTheCatDoesNotPurr) {
  LoadMenu();
  const engine::Vec2 cat = CatOnScreen();
  bool clicked = false;
  engine::RectTransform& rt = engine::CreateUiObject(Obj("MenuCanvas"), "OverCat");
  const float s = engine::Canvas::ScaleFor({static_cast<float>(ctx().screen.width),
                                            static_cast<float>(ctx().screen.height)});
  // Dividing by the scale turns screen pixels into canvas units, and taking off 100, half the size
  // of 200, centres the button on the cat. At a scale of 0.5, a cat at pixel (400, 200) is at
  // (800, 400) in units, so the corner goes to (700, 300).
  rt.SetAnchored({0, 0}, {200, 200}, {cat.x / s - 100, cat.y / s - 100});
  rt.Object().Add<engine::Image>();
  rt.Object().Add<engine::Button>().AddListener([&clicked] { clicked = true; });
  Step();
  TapAt(cat);
  // Without this check, a tap that missed both the button and the cat would also give zero purrs
  // and pass.
  EXPECT_TRUE(clicked);
  EXPECT_EQ(Plays("CatPurr"), 0);
}

TEST_F(AudioTest, TheRunMusicSurvivesRestartsAndStopsOnTheMenu) {
  Load("MainScene");
  Step(2);
  engine::SceneObject* player = scenes().FindObject("MUSIC");
  ASSERT_NE(player, nullptr);
  // The Ref turns false once the object is gone, which is checked after the return to the menu;
  // the raw pointer could not tell.
  engine::Ref<engine::SceneObject> kept(player);
  EXPECT_EQ(Plays("MusicRun"), 1);
  EXPECT_TRUE(player->Get<engine::AudioSource>()->isPlaying());

  for (int restart = 0; restart < 2; ++restart) {
    scenes().LoadScene("MainScene");
    Step(3);
    // Compares identity, not just the name, so a new player that took over the name would fail.
    EXPECT_EQ(kept.get(), scenes().FindObject("MUSIC"));
    EXPECT_EQ(scene().Find("RunMusic"), nullptr);  // the newcomer gave way
    EXPECT_EQ(Plays("MusicRun"), 1);
  }

  scenes().LoadScene("MainMenu");
  Step();  // the load
  ASSERT_EQ(scenes().currentSceneName(), "MainMenu");
  Step();  // the menu's first frame removes it
  EXPECT_FALSE(kept);
  EXPECT_EQ(scenes().FindObject("MUSIC"), nullptr);
  // The menu's music took the one music stream over; removing the run's
  // player in the same frame did not cut it.
  EXPECT_TRUE(Obj("MenuMusic").Get<engine::AudioSource>()->isPlaying());

  // The next run starts its own player.
  scenes().LoadScene("MainScene");
  Step(2);
  EXPECT_NE(scenes().FindObject("MUSIC"), nullptr);
  // The log spans the whole test: one play for the first run with both its restarts, and one for
  // this run.
  EXPECT_EQ(Plays("MusicRun"), 2);
}

}  // namespace
