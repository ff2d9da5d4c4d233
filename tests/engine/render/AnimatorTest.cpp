// The animation state machine: triggers, exit transitions, frame timing,
// holding frames while disabled or frozen, and its place in the frame loop.
#include "engine/render/Animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/AnimatorSystem.h"
#include "engine/render/Assets.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/support/SceneFixture.h"

namespace {

using engine::Animator;
using engine::AnimatorController;

constexpr float kFrame = 1.0f / 60.0f;

// A cat-like machine: run loops, jumps (and jumps again) until landing, the
// landing clip exits back to running, a duck lasts until "Run", and "Sleep"
// comes from any state.
std::shared_ptr<const AnimatorController> CatController() {
  // Transitions read as source, trigger, target: "RunLand" is a trigger that takes Jump to Land. A
  // clip loops unless its last argument is false, and a state added without a clip name plays the
  // clip of its own name. The false on the any-state transition forbids Sleep from re-entering
  // itself.
  auto c = std::make_shared<AnimatorController>();
  c->AddClip("Run", {"Run0", "Run1", "Run2"}, 10.0f)
      .AddClip("Jump", {"Jump0", "Jump1"}, 10.0f, false)
      .AddClip("Land", {"Land0", "Land1"}, 10.0f, false)
      .AddClip("Duck", {"Duck0"}, 10.0f)
      .AddClip("Sleep", {"Sleep0"}, 10.0f)
      .AddState("Run")
      .AddState("Jump")
      .AddState("Land")
      .AddState("Duck")
      .AddState("Sleep")
      .AddTransition("Run", "Jump", "Jump")
      .AddTransition("Jump", "Jump", "Jump")
      .AddTransition("Jump", "RunLand", "Land")
      .AddExitTransition("Land", "Run")
      .AddTransition("Run", "Duck", "Duck")
      .AddTransition("Duck", "Run", "Run")
      .AddTransition("Sleep", "Run", "Run")
      .AddAnyStateTransition("Sleep", "Sleep", false);
  c->defaultState = "Run";
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    // The context needs the assets before any frame runs, because clips hold sprite names that are
    // looked up there.
    ctx.assets = &assets;
    for (const char* name : {"Run0", "Run1", "Run2", "Jump0", "Jump1", "Land0", "Land1", "Duck0", "Sleep0"}) {
      engine::Sprite s;
      s.name = name;
      s.width = 128;
      s.height = 128;
      assets.AddSprite(std::move(s));
    }
    engine::SceneObject& cat = scene.CreateObject("Cat");
    renderer = &cat.Add<engine::SpriteRenderer>();
    anim = &cat.Add<Animator>(CatController());
  }

  // One frame's animate phase, as the app runs it.
  void Frames(int n = 1, float dt = kFrame) {
    for (int i = 0; i < n; ++i) {
      // The animate phase gets the delta from ctx.time, not dt itself, so a time scale set by a
      // test takes effect here.
      ctx.time.BeginFrame(dt);
      scene.RunAnimate(ctx.time.deltaTime());
    }
  }

  // Order matters: scene is constructed with ctx, so ctx must come first. Destruction runs in
  // reverse, which takes the scene down while the context and assets still exist.
  engine::EngineContext ctx;
  engine::Assets assets;
  engine::Scene scene{ctx, "AnimatorTest", 0};
  // Plain pointers to components that live on the scene's object; they are not owned here.
  engine::SpriteRenderer* renderer = nullptr;
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, ShowsTheDefaultStateFromTheFirstAnimatePhase) {
  EXPECT_EQ(anim->currentStateName(), "Run");
  // The state is set as soon as the controller is attached, but no picture is chosen until an
  // animate phase has run.
  EXPECT_EQ(anim->displayedSpriteName(), "");
  Frames();
  EXPECT_EQ(anim->displayedSpriteName(), "Run0");
  EXPECT_EQ(renderer->sprite, assets.GetSprite("Run0"));
  EXPECT_EQ(renderer->spriteName(), "Run0");
}

TEST_F(AnimatorTest, FramesAdvanceAtTheClipRateAndLoop) {
  // 10 frames per second: a new picture every 6 frames of 1/60 s.
  const struct {
    int totalFrames;
    const char* shown;
  } cases[] = {{1, "Run0"}, {5, "Run0"}, {6, "Run1"}, {11, "Run1"}, {12, "Run2"}, {18, "Run0"}, {24, "Run1"}};
  // The totals are cumulative, so each round runs just the frames still lacking. Three pictures
  // last 18 frames, so 18 wraps to Run0 and 24 = 18 + 6 shows Run1.
  int done = 0;
  for (const auto& c : cases) {
    Frames(c.totalFrames - done);
    done = c.totalFrames;
    EXPECT_EQ(anim->displayedSpriteName(), c.shown) << "after " << c.totalFrames << " frames";
  }
}

TEST_F(AnimatorTest, ASlowFrameSkipsAheadByElapsedTime) {
  Frames(1, 0.25f);  // 2.5 pictures' worth at 10 fps
  EXPECT_EQ(anim->displayedSpriteName(), "Run2");
}

TEST_F(AnimatorTest, TriggerFiresItsTransitionInTheSameFrameAndIsConsumed) {
  Frames(3);
  anim->SetTrigger("Jump");
  EXPECT_TRUE(anim->IsTriggerSet("Jump"));
  Frames();
  EXPECT_EQ(anim->currentStateName(), "Jump");
  EXPECT_EQ(anim->displayedSpriteName(), "Jump0");
  EXPECT_FALSE(anim->IsTriggerSet("Jump"));
  // A second jump in the air restarts the jump clip.
  Frames(7);
  EXPECT_EQ(anim->displayedSpriteName(), "Jump1");
  anim->SetTrigger("Jump");
  // The jump clip does not loop, so seeing Jump0 again proves that the transition from Jump to
  // itself reset the clip time.
  Frames();
  EXPECT_EQ(anim->displayedSpriteName(), "Jump0");
}

TEST_F(AnimatorTest, TriggerWithoutATransitionHereWaitsForAStateThatHasOne) {
  Frames();
  anim->SetTrigger("RunLand");  // running: nothing to land from
  // Half a second of frames shows that an unused trigger does not expire.
  Frames(30);
  EXPECT_EQ(anim->currentStateName(), "Run");
  EXPECT_TRUE(anim->IsTriggerSet("RunLand"));
  anim->SetTrigger("Jump");
  // Both triggers are set by now, yet the machine ends this frame in Jump: a single transition is
  // taken per frame.
  Frames();
  EXPECT_EQ(anim->currentStateName(), "Jump");
  // The waiting trigger takes the jump's own transition at the next frame.
  Frames();
  EXPECT_EQ(anim->currentStateName(), "Land");
  EXPECT_FALSE(anim->IsTriggerSet("RunLand"));
}

TEST_F(AnimatorTest, ResetTriggerClearsAWaitingTrigger) {
  Frames();
  anim->SetTrigger("RunLand");
  anim->ResetTrigger("RunLand");
  EXPECT_FALSE(anim->IsTriggerSet("RunLand"));
  anim->SetTrigger("Jump");
  // Enough frames for a RunLand trigger left behind to have moved the cat on to Land.
  Frames(10);
  EXPECT_EQ(anim->currentStateName(), "Jump");
}

TEST_F(AnimatorTest, NonLoopingClipHoldsItsLastFrameOrTakesItsExit) {
  anim->SetTrigger("Jump");
  // The two jump pictures last 0.2 s, so a full second runs well past the end of the clip.
  Frames(60);
  EXPECT_EQ(anim->currentStateName(), "Jump");  // no exit: holds
  EXPECT_EQ(anim->displayedSpriteName(), "Jump1");
  EXPECT_TRUE(anim->clipFinished());

  // A finished clip does not end its state; Jump still answers triggers while it holds its last
  // picture.
  anim->SetTrigger("RunLand");
  Frames();
  EXPECT_EQ(anim->displayedSpriteName(), "Land0");
  // Eleven frames are about 0.183 s, just short of the 0.2 s clip.
  Frames(11);  // the clip's time starts at the frame that entered it
  EXPECT_EQ(anim->currentStateName(), "Land");
  Frames();  // 12 frames of 1/60 s = 0.2 s = the whole landing clip
  EXPECT_EQ(anim->currentStateName(), "Run");
  // The exit also picks the new state's first picture in the same frame, so no frame is left
  // showing the finished clip.
  EXPECT_EQ(anim->displayedSpriteName(), "Run0");
}

TEST_F(AnimatorTest, AnyStateTransitionLeavesEveryStateButDoesNotRestartItself) {
  for (const char* from : {"Run", "Jump", "Duck", "Land"}) {
    // Play enters a state directly, without a trigger, which is needed because the previous round
    // ended in Sleep.
    ASSERT_TRUE(anim->Play(from));
    // One frame is too short for the landing clip to finish, so Land is still current when the
    // trigger is set.
    Frames();
    anim->SetTrigger("Sleep");
    Frames();
    EXPECT_EQ(anim->currentStateName(), "Sleep") << "from " << from;
  }
  // Not allowed to re-enter itself, so the trigger waits while asleep.
  anim->SetTrigger("Sleep");
  Frames(5);
  EXPECT_EQ(anim->currentStateName(), "Sleep");
  EXPECT_TRUE(anim->IsTriggerSet("Sleep"));
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsItsFrameAndKeepsTriggersForLater) {
  Frames(6);
  ASSERT_EQ(anim->displayedSpriteName(), "Run1");
  anim->SetEnabled(false);
  // Triggers are stored even while the animator is disabled; they are just not evaluated until it
  // runs again.
  anim->SetTrigger("Jump");
  Frames(60);
  EXPECT_EQ(anim->displayedSpriteName(), "Run1");
  EXPECT_EQ(renderer->spriteName(), "Run1");
  EXPECT_EQ(anim->currentStateName(), "Run");
  anim->SetEnabled(true);
  // The stored trigger fires in the first enabled frame. The 60 disabled frames are not made up
  // for.
  Frames();
  EXPECT_EQ(anim->displayedSpriteName(), "Jump0");
}

TEST_F(AnimatorTest, HiddenObjectHoldsItsFrame) {
  Frames(6);
  anim->Object().SetActive(false);
  Frames(30);
  anim->Object().SetActive(true);
  // Checked before another frame runs, so this shows that reactivating neither resets nor advances
  // the picture.
  EXPECT_EQ(anim->displayedSpriteName(), "Run1");
  // Seven counted frames are 0.117 s, still Run1. Had the 30 hidden frames counted, 37 frames
  // would be 0.617 s, the seventh picture of the loop, which is Run0.
  Frames();
  EXPECT_EQ(anim->displayedSpriteName(), "Run1");  // one more frame of time only
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesFramesAndTransitions) {
  Frames(6);
  ctx.time.SetTimeScale(0.0f);
  anim->SetTrigger("Jump");
  // The animate phase still runs 120 times, with a delta of zero. That has to hold back triggers
  // as well as clip time, or the jump would start during a pause.
  Frames(120);
  EXPECT_EQ(anim->displayedSpriteName(), "Run1");
  EXPECT_EQ(anim->currentStateName(), "Run");
  ctx.time.SetTimeScale(1.0f);
  Frames();
  EXPECT_EQ(anim->currentStateName(), "Jump");
}

TEST_F(AnimatorTest, AnimatorsSharingAControllerPlayIndependently) {
  engine::SceneObject& other = scene.CreateObject("OtherCat");
  other.Add<engine::SpriteRenderer>();
  // The second animator gets the same controller object. The current state, clip time and triggers
  // belong to the animator, so a trigger on one leaves the other running.
  Animator& second = other.Add<Animator>(anim->controller());
  anim->SetTrigger("Duck");
  Frames();
  EXPECT_EQ(anim->currentStateName(), "Duck");
  EXPECT_EQ(second.currentStateName(), "Run");
  EXPECT_EQ(scene.System<engine::AnimatorSystem>().animatorCount(), 2u);
}

TEST_F(AnimatorTest, MissingSpritesAndUnknownTriggersAreLoggedOnce) {
  std::vector<std::string> lines;
  // The sink writes to the local lines by reference, so the previous sink must be back in place
  // before this function returns.
  engine::LogSink previous = engine::SetLogSink([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
  auto c = std::make_shared<AnimatorController>();
  // No default state is named, so the machine starts in the one state it has. At 60 pictures per
  // second, ten frames ask for the missing sprite again and again, yet one log line is expected.
  c->AddClip("Ghost", {"NoSuchSprite", "NoSuchSprite"}, 60.0f).AddState("Ghost").AddTransition("Ghost", "Boo", "Ghost");
  anim->SetController(c);
  Frames(10);
  anim->SetTrigger("Typo");
  anim->SetTrigger("Typo");
  // Restored ahead of the assertions, since a failing ASSERT returns at once and would leave a
  // sink pointing at a dead vector.
  engine::SetLogSink(previous);

  // The name is kept although the lookup failed, while the sprite pointers are null.
  EXPECT_EQ(anim->displayedSpriteName(), "NoSuchSprite");
  EXPECT_EQ(anim->displayedSprite(), nullptr);
  EXPECT_EQ(renderer->sprite, nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("NoSuchSprite"), std::string::npos);
  EXPECT_NE(lines[1].find("Typo"), std::string::npos);
}

TEST_F(AnimatorTest, ControllerWithBrokenNamesLeavesThemOutAndSaysWhy) {
  std::vector<std::string> lines;
  engine::LogSink previous = engine::SetLogSink([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
  auto c = std::make_shared<AnimatorController>();
  // Two faults: "Lost" names a clip that was not added, and the transition leads to a state that
  // does not exist.
  c->AddClip("Run", {"Run0"}, 10.0f).AddState("Run").AddState("Lost", "NoClip").AddTransition("Run", "Go", "Nowhere");
  // The problems are reported when the controller is attached, before any frame runs, and joined
  // in a single line.
  anim->SetController(c);
  engine::SetLogSink(previous);
  ASSERT_FALSE(c->Validate().empty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("NoClip"), std::string::npos);
  EXPECT_NE(lines[0].find("Nowhere"), std::string::npos);
  // Play succeeds because the state itself is kept; just its clip is absent.
  ASSERT_TRUE(anim->Play("Lost"));
  Frames();  // a state without a clip shows nothing and does not crash
  EXPECT_EQ(anim->displayedSpriteName(), "");
}

// In the real frame loop: a trigger set in Update is on screen for that
// frame's LateUpdate, and the game's time scale freezes the animation.
class AnimatorFrameLoopTest : public testsupport::SceneFixture {};

class TriggerProbe final : public engine::Component {
 public:
  void Update() override {
    // The counter is raised before the comparison, so the first Update is frame 1 and the default
    // fireOnFrame of 0 never matches.
    if (fireOnFrame == ++frame) Get<Animator>()->SetTrigger("Jump");
  }
  // Records the renderer's sprite after the animate phase, which lets the test tell a same-frame
  // change from one that arrives a frame late.
  void LateUpdate() override { seenInLateUpdate = Get<engine::SpriteRenderer>()->spriteName(); }
  int frame = 0;
  int fireOnFrame = 0;
  std::string seenInLateUpdate;
};

TEST_F(AnimatorFrameLoopTest, LateUpdateSeesTheSpriteChosenThisFrame) {
  for (const char* name : {"Run0", "Run1", "Run2", "Jump0", "Jump1", "Land0", "Land1", "Duck0", "Sleep0"}) {
    engine::Sprite s;
    s.name = name;
    app().assets().AddSprite(std::move(s));
  }
  Build("AnimatorLoop", [](engine::Scene& s) {
    engine::SceneObject& cat = s.CreateObject("Cat");
    cat.Add<engine::SpriteRenderer>();
    cat.Add<Animator>(CatController());
    cat.Add<TriggerProbe>().fireOnFrame = 4;
  });
  auto* probe = FindComponent<TriggerProbe>();
  // Three updates leave the trigger unset; the next Step is the probe's fourth and fires it.
  Step(3);
  EXPECT_EQ(probe->seenInLateUpdate, "Run0");
  Step();
  EXPECT_EQ(probe->seenInLateUpdate, "Jump0");

  ctx().time.SetTimeScale(0.0f);
  Step(120);
  // Updates go on while time is frozen, but the clip does not: had those 120 frames counted, the
  // jump would already hold Jump1.
  EXPECT_EQ(probe->seenInLateUpdate, "Jump0");
  ctx().time.SetTimeScale(1.0f);
  Step(6);
  EXPECT_EQ(probe->seenInLateUpdate, "Jump1");
}

TEST_F(AnimatorFrameLoopTest, AnimatorKeptAcrossLoadsGoesOnPlaying) {
  engine::Sprite s;
  s.name = "Run0";
  // Added as an lvalue, unlike the moved sprites above, because s is renamed and added again.
  app().assets().AddSprite(s);
  s.name = "Run1";
  app().assets().AddSprite(s);
  s.name = "Run2";
  app().assets().AddSprite(s);
  // The target scene has to be known before Load can switch to it by name.
  Build("Other", [](engine::Scene&) {});
  Build("Keeper", [](engine::Scene& sc) {
    engine::SceneObject& o = sc.CreateObject("Kept");
    o.Add<engine::SpriteRenderer>();
    o.Add<Animator>(CatController());
  });
  engine::SceneObject* kept = Find("Kept");
  ASSERT_NE(kept, nullptr);
  // Must come before the load, which would otherwise destroy the object with its scene and leave
  // kept dangling.
  scenes().KeepAcrossLoads(*kept);
  Step();
  Load("Other");
  Step(6);
  // Reaching Run1 needs time that passes after the load, so the kept animator must be driven in
  // the new scene too; one left behind would still show Run0.
  EXPECT_EQ(kept->Get<Animator>()->displayedSpriteName(), "Run1");
}

}  // namespace
