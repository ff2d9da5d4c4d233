// Scene registration and loading, objects kept across loads, the clock, random
// ranges and dates.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Component.h"
#include "engine/core/DateTime.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "tests/support/SceneFixture.h"

namespace {

// Counts the frames in which its object was updated, which shows when a new scene began to run and
// whether a kept object went on ticking.
class Counter : public engine::Component {
 public:
  void Update() override { ++frames; }
  int frames = 0;
};

// Asks for a load from inside an update, as a button handler would.
class Loader : public engine::Component {
 public:
  void Update() override {
    // Index 0 is a valid scene, so -1 stands for no request, as the empty string does for
    // targetName.
    if (target >= 0) Engine().scenes->LoadScene(target);
    if (!targetName.empty()) Engine().scenes->LoadScene(targetName);
    // Both requests are cleared after use, so a loader that is still alive in the next frame does
    // not ask again.
    target = -1;
    targetName.clear();
  }
  int target = -1;
  std::string targetName;
};

class SceneManagerTest : public testsupport::SceneFixture {
 protected:
  // Only registers the two scenes. Each test loads the one it needs, so no scene from here is
  // current when a test begins.
  void SetUp() override {
    scenes().Register("First", [](engine::Scene& s) { s.CreateObject("Loader").Add<Loader>(); });
    scenes().Register("Second", [](engine::Scene& s) { s.CreateObject("SecondMarker").Add<Counter>(); });
  }
};

TEST_F(SceneManagerTest, LoadsByIndexAndNameHappenAtTheEndOfTheFrame) {
  Load("First");
  EXPECT_EQ(scenes().currentSceneName(), "First");
  EXPECT_EQ(scene().buildIndex(), *scenes().IndexOf("First"));
  auto* loader = Find("Loader")->Get<Loader>();
  loader->target = *scenes().IndexOf("Second");
  // Loader asks during this frame's Update and the switch follows at the end of the frame. The
  // Counter in the new scene therefore still reads 0, and reaches 1 only with the next Step.
  Step(1);
  EXPECT_EQ(scenes().currentSceneName(), "Second");
  EXPECT_EQ(Find("SecondMarker")->Get<Counter>()->frames, 0) << "the new scene ran no frame yet";
  Step(1);
  EXPECT_EQ(Find("SecondMarker")->Get<Counter>()->frames, 1);
}

TEST_F(SceneManagerTest, UnknownNamesAndIndicesAreRefused) {
  Load("First");
  EXPECT_FALSE(scenes().LoadScene("Nowhere"));
  EXPECT_FALSE(scenes().LoadScene(99));
  EXPECT_FALSE(scenes().LoadScene(-1));
  // A refused request must leave nothing queued, so one frame is run to give a wrongly accepted
  // load the chance to show.
  Step(1);
  EXPECT_EQ(scenes().currentSceneName(), "First");
}

TEST_F(SceneManagerTest, ReloadBuildsEveryObjectAfresh) {
  Load("Second");
  Step(3);
  // The Ref tests true while its object lives and false once it is destroyed, so it can be checked
  // after the reload where a plain pointer would dangle.
  engine::Ref<engine::SceneObject> before = Find("SecondMarker");
  scenes().ReloadScene();
  EXPECT_TRUE(before) << "nothing changes before the end of the frame";
  Step(1);
  EXPECT_FALSE(before);
  EXPECT_EQ(Find("SecondMarker")->Get<Counter>()->frames, 0);
}

// Traced through the loads: First leaves the name empty, Second makes it First, the reload of
// Second keeps First, and going back to First makes it Second.
TEST_F(SceneManagerTest, ThePreviousSceneIsTheLastOtherOneAndSurvivesAReload) {
  EXPECT_EQ(scenes().previousSceneName(), "");
  Load("First");
  EXPECT_EQ(scenes().previousSceneName(), "");
  Load("Second");
  EXPECT_EQ(scenes().previousSceneName(), "First");
  scenes().ReloadScene();
  Step(1);
  EXPECT_EQ(scenes().previousSceneName(), "First") << "starting over keeps where the scene was opened from";
  Load("First");
  EXPECT_EQ(scenes().previousSceneName(), "Second");
}

TEST_F(SceneManagerTest, AnObjectKeptAcrossLoadsSurvivesAndIsFoundByName) {
  Load("First");
  auto& music = scene().CreateObject("MUSIC");
  auto& counter = music.Add<Counter>();
  scenes().KeepAcrossLoads(music);
  Step(2);
  scenes().LoadScene("Second");
  Step(1);
  // Comparing addresses proves that this is the same object and not one rebuilt under the same
  // name.
  ASSERT_EQ(scenes().FindObject("MUSIC"), &music);
  EXPECT_EQ(scene().Find("MUSIC"), nullptr) << "it lives outside the current scene";
  Step(2);
  // Two frames before the request, one in which the load takes place, and two after it make 5.
  EXPECT_EQ(counter.frames, 5) << "it keeps ticking across the load";
  // The object belongs to no loaded scene, so it has to be destroyed explicitly. One more frame is
  // run before the lookup is expected to fail.
  music.Destroy();
  Step(1);
  EXPECT_EQ(scenes().FindObject("MUSIC"), nullptr);
}

// The first frame adds 0.5 to both clocks. The second runs at scale 0, so it adds 0.5 to the
// unscaled clock alone, giving 0.5 and 1.0. A negative scale is clamped to 0.
TEST(TimeTest, GameTimeAccumulatesScaledFramesAndSurvivesLoads) {
  engine::Time t;
  t.BeginFrame(0.5f);
  t.SetTimeScale(0.0f);
  t.BeginFrame(0.5f);
  EXPECT_DOUBLE_EQ(t.time(), 0.5);
  EXPECT_FLOAT_EQ(t.deltaTime(), 0.0f);
  EXPECT_DOUBLE_EQ(t.unscaledTime(), 1.0);
  t.SetTimeScale(-3.0f);
  EXPECT_FLOAT_EQ(t.timeScale(), 0.0f);
  EXPECT_EQ(t.frameCount(), 2u);
}

TEST(RandomTest, FloatRangesReachBothEndsIntegerRangesExcludeTheUpperOne) {
  engine::Random r(7);
  std::set<int> ints;
  // lo and hi start at the opposite ends, so the draws have to pull them apart to within 1e-4 of
  // each bound. With 200000 draws a miss is very unlikely, and the fixed seed makes the outcome
  // repeatable.
  float lo = 1.0f;
  float hi = 0.0f;
  for (int i = 0; i < 200000; ++i) {
    ints.insert(r.Range(1, 5));
    const float f = r.Range(0.0f, 1.0f);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  EXPECT_EQ(ints, (std::set<int>{1, 2, 3, 4}));
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1.0f - 1e-4f);
  // Equal bounds return that bound, even for integers, where leaving out the upper end would
  // otherwise leave nothing to pick from.
  EXPECT_EQ(r.Range(3, 3), 3);
  EXPECT_FLOAT_EQ(r.Range(2.0f, 2.0f), 2.0f);
  engine::Random a(42);
  engine::Random b(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000)) << "seeded runs repeat";
}

TEST(DateTimeTest, CivilFieldsRoundTripAndDifferencesAreInDays) {
  const engine::DateTime d(1950, 1, 1);
  EXPECT_EQ(d.Year(), 1950);
  EXPECT_EQ(d.Month(), 1);
  EXPECT_EQ(d.Day(), 1);
  const engine::DateTime leap(2024, 2, 29, 23, 59, 58);
  EXPECT_EQ(leap.Month(), 2);
  EXPECT_EQ(leap.Day(), 29);
  EXPECT_EQ(leap.Second(), 58);
  // 2020 is a leap year: 31 days of January, 29 of February and 30 more to reach 31 March make 90.
  EXPECT_DOUBLE_EQ(engine::DateTime(2020, 3, 31).DaysSince(engine::DateTime(2020, 1, 1)), 90.0);
  // 2023 has no 29 February. The constructor does not roll over to 1 March but falls back to tick
  // 0, whose year is 1.
  EXPECT_EQ(engine::DateTime(2023, 2, 29).Ticks(), 0) << "an impossible date gives the minimum date";
  EXPECT_EQ(engine::DateTime::Min().Year(), 1);
}

}  // namespace
