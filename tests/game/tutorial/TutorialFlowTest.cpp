// The tutorial's script machinery on the real scene: the course's movement,
// the instruction triggers, the end trigger, the treats' wobble and the one
// live controller.
#include <gtest/gtest.h>

#include "engine/physics/Collider2D.h"
#include "game/tutorial/JumpTutorialPhaseTrigger.h"
#include "game/tutorial/LastPhaseTrigger.h"
#include "game/tutorial/ObjectScrollTutorial.h"
#include "game/tutorial/TutorialControls.h"
#include "tests/game/tutorial/TutorialTestSupport.h"

namespace {

namespace names = game::tutorialcontrols;
using tutorialtest::TutorialSceneFixture;

// Tests here either let the course run into a trigger or call OnTriggerEnter themselves, which
// needs no travel. SetState puts phase, running flag and retry flag where a case needs them, and
// the checks then read the controller, the cards and the cat. Several tests loop over cases on one
// loaded scene, so whatever a case changes (used flags, shown cards, the paused cat) has to be put
// back before the next.
class TutorialFlowTest : public TutorialSceneFixture {
 protected:
  engine::Collider2D& CatCollider() { return *catObject().Get<engine::Collider2D>(); }
  game::JumpTutorialPhaseTrigger& JumpTrigger() { return *Obj("JumpTutorialTrigger").Get<game::JumpTutorialPhaseTrigger>(); }
  // The same component type as on the jump trigger, but this one brings up the duck card and takes
  // the jump card away.
  game::JumpTutorialPhaseTrigger& PotTrigger() { return *Obj("Flower Pot Hanging").Get<game::JumpTutorialPhaseTrigger>(); }
  game::LastPhaseTrigger& EndTrigger() { return *Obj("FinishArea").Get<game::LastPhaseTrigger>(); }
};

TEST_F(TutorialFlowTest, EveryCourseObjectScrolls) {
  for (const char* name : {"JumpTutorialTrigger", "Flower Pot", "Flower Pot Hanging", "FinishArea", "Ground1",
                           "Ground2", "Ground3", "Cloud1"}) {
    EXPECT_NE(Obj(name).Get<game::ObjectScrollTutorial>(), nullptr) << name;
  }
  EXPECT_EQ(Obj("Flower Pot Hanging").tag(), "FlowerPot");
  EXPECT_EQ(catObject().tag(), "Player");
}

TEST_F(TutorialFlowTest, PhaseZeroNeverMovesTheCourseEvenWhenRunning) {
  const float pot = X("Flower Pot");
  const float ground = X("Ground1");
  const float cloud = X("Cloud1");
  // The course is set running, so phase 0 alone must hold it still.
  SetState(0, true);
  Step(60);
  EXPECT_EQ(X("Flower Pot"), pot);
  EXPECT_EQ(X("Ground1"), ground);
  EXPECT_EQ(X("Cloud1"), cloud);
}

TEST_F(TutorialFlowTest, TheCourseMovesAtTheTutorialSpeedOnlyWhileRunningFromPhaseOne) {
  struct Case {
    int phase;
    bool active;
    float velocity;
  };
  // Negative x is leftwards, towards the cat. The paused cases come after running ones on the same
  // scene, so they also show that a speed of -5 is taken back to 0.
  for (const Case c : {Case{1, true, -5.0f}, Case{2, true, -5.0f}, Case{3, true, -5.0f}, Case{7, true, -5.0f},
                       Case{12, true, -5.0f}, Case{1, false, 0.0f}, Case{5, false, 0.0f}}) {
    SetState(c.phase, c.active);
    Step(2);
    for (const char* name : {"Flower Pot", "Cloud1", "Ground2", "FinishArea"}) {
      const engine::Vec2 v = Obj(name).Get<engine::RigidBody2D>()->velocity();
      EXPECT_FLOAT_EQ(v.x, c.velocity) << name << " in phase " << c.phase << (c.active ? " running" : " paused");
      EXPECT_FLOAT_EQ(v.y, 0.0f) << name;
    }
  }
  // Running and then paused: it stops where it is.
  SetState(3, false);
  // One step lets the pause take hold before the position is noted; otherwise a last moving step
  // could count as drift.
  Step(1);
  const float pot = X("Flower Pot");
  Step(30);
  EXPECT_FLOAT_EQ(X("Flower Pot"), pot);
}

TEST_F(TutorialFlowTest, TheRunningCourseStopsAtTheJumpLessonInPhaseFour) {
  SetState(3, true);
  cat()->CatRun();
  // The test never pauses the course itself: the cat meeting the trigger has to do it, and that
  // same meeting takes phase 3 to 4.
  ASSERT_TRUE(StepUntil([&] { return !gt()->tutorialActive; }, 600));
  EXPECT_EQ(gt()->tutorialPhase, 4);
  EXPECT_TRUE(Shown(names::kJumpCard));
  EXPECT_FALSE(anim().enabled());
  EXPECT_FLOAT_EQ(catBody().gravityScale(), 0.0f);
  // The cat waits before the pot, with room to jump it.
  const float catNose = CatCollider().bounds().Max().x;
  // The left edge of the pot, which is the side that comes towards the cat.
  const float potBack = Obj("Flower Pot").Get<engine::Collider2D>()->bounds().x;
  EXPECT_GT(potBack - catNose, 1.5f);
}

TEST_F(TutorialFlowTest, AnInstructionTriggerAdvancesThePhaseOnlyUpToFive) {
  struct Case {
    int phase;
    int phaseAfter;
    bool showsLesson;   // its own instruction, swapped for the previous one
    bool showsHowToDuck;
  };
  // Below 5 the phase goes up by one and the lesson card is swapped in, so 4 becomes 5. From 5 on
  // the phase stays and the retry card appears instead.
  for (const Case c : {Case{0, 1, true, false}, Case{3, 4, true, false}, Case{4, 5, true, false},
                       Case{5, 5, false, true}, Case{6, 6, false, true}}) {
    SCOPED_TRACE(c.phase);
    game::JumpTutorialPhaseTrigger& trigger = PotTrigger();
    // One trigger serves all the cases and fires once per arming, so it is re-armed here.
    trigger.ResetTriggerUsed();
    for (const char* card : {names::kJumpCard, names::kDuckCard, names::kDuckRetryCard}) Obj(card).SetActive(false);
    // The jump card stands for the previous instruction, so a swap can be told from a card merely
    // added.
    Obj(names::kJumpCard).SetActive(true);
    SetState(c.phase, true, true);
    // The last case left the cat paused; without a fresh run the animator and gravity checks could
    // pass on that leftover.
    cat()->CatRun();

    trigger.OnTriggerEnter(CatCollider());
    EXPECT_EQ(gt()->tutorialPhase, c.phaseAfter);
    EXPECT_FALSE(gt()->tutorialActive);
    EXPECT_FALSE(anim().enabled());
    EXPECT_FLOAT_EQ(catBody().gravityScale(), 0.0f);
    EXPECT_EQ(Shown(names::kDuckCard), c.showsLesson);
    // The duck lesson phases leave the previous card alone, so here it stays up beside the retry
    // card.
    EXPECT_EQ(Shown(names::kJumpCard), !c.showsLesson);
    EXPECT_EQ(Shown(names::kDuckRetryCard), c.showsHowToDuck);
    EXPECT_EQ(gt()->tutorialReset, !c.showsHowToDuck);  // meeting it in a duck lesson ends the retry's wait
    EXPECT_TRUE(trigger.triggerUsed);
  }
}

TEST_F(TutorialFlowTest, AnInstructionTriggerMetAgainWithoutReArmingDoesNothing) {
  SetState(3, true);
  JumpTrigger().OnTriggerEnter(CatCollider());
  ASSERT_EQ(gt()->tutorialPhase, 4);
  // Hidden by hand, so that a second firing would show by bringing it back.
  Obj(names::kJumpCard).SetActive(false);

  // Phases on both sides of 5 are tried, since the used flag must stop either kind of instruction.
  for (int phase : {4, 2, 6}) {
    SetState(phase, true, true);
    JumpTrigger().OnTriggerEnter(CatCollider());
    EXPECT_EQ(gt()->tutorialPhase, phase);
    EXPECT_TRUE(gt()->tutorialActive);
    EXPECT_TRUE(gt()->tutorialReset);
    EXPECT_FALSE(Shown(names::kJumpCard));
  }
  // Re-armed, it fires again.
  SetState(3, true);
  // Going back to phase 3 is not enough by itself; the used flag has to be cleared as well.
  JumpTrigger().ResetTriggerUsed();
  JumpTrigger().OnTriggerEnter(CatCollider());
  EXPECT_EQ(gt()->tutorialPhase, 4);
  EXPECT_FALSE(gt()->tutorialActive);
}

TEST_F(TutorialFlowTest, TriggersIgnoreEverythingButTheCat) {
  SetState(3, true);
  engine::Collider2D& pot = *Obj("Flower Pot").Get<engine::Collider2D>();
  JumpTrigger().OnTriggerEnter(pot);
  EndTrigger().OnTriggerEnter(pot);
  EXPECT_EQ(gt()->tutorialPhase, 3);
  EXPECT_TRUE(gt()->tutorialActive);
  // An ignored object must not use the trigger up, or the cat's own meeting later would do
  // nothing.
  EXPECT_FALSE(JumpTrigger().triggerUsed);
  EXPECT_FALSE(EndTrigger().triggerUsed);
}

TEST_F(TutorialFlowTest, TheEndTriggerHidesThePhaseFiveInstructionOnlyInPhaseFive) {
  struct Case {
    int phase;
    bool hidesFirst;  // else the retry's
  };
  // Phase 4 shows that the retry card is the one hidden in phases other than 5, not just in 6.
  for (const Case c : {Case{5, true}, Case{6, false}, Case{4, false}}) {
    SCOPED_TRACE(c.phase);
    game::LastPhaseTrigger& trigger = EndTrigger();
    trigger.triggerUsed = false;
    // Both cards start shown, so the checks can tell which one was hidden and that the other was
    // left.
    Obj(names::kDuckCard).SetActive(true);
    Obj(names::kDuckRetryCard).SetActive(true);
    Obj(names::kTreatsCard).SetActive(false);
    SetState(c.phase, true);

    trigger.OnTriggerEnter(CatCollider());
    EXPECT_EQ(Shown(names::kDuckCard), !c.hidesFirst);
    EXPECT_EQ(Shown(names::kDuckRetryCard), c.hidesFirst);
    EXPECT_TRUE(Shown(names::kTreatsCard));
    // The phase is set to 7 outright, not counted up: 4, 5 and 6 all end there.
    EXPECT_EQ(gt()->tutorialPhase, 7);
    EXPECT_FALSE(gt()->tutorialActive);
    EXPECT_FALSE(anim().enabled());

    // Once only.
    SetState(c.phase, true);
    Obj(names::kTreatsCard).SetActive(false);
    trigger.OnTriggerEnter(CatCollider());
    EXPECT_EQ(gt()->tutorialPhase, c.phase);
    EXPECT_FALSE(Shown(names::kTreatsCard));
  }
}

TEST_F(TutorialFlowTest, TreatsWobbleWhilePausedAndStopAbovePhaseNine) {
  engine::SceneObject& treat = Obj("Rare Fish Treat");
  // Reads the live angle at each call, so the values before and after stepping can be compared.
  auto angle = [&treat] { return treat.GetTransform().localEulerAngles().z; };
  for (int phase : {0, 5, 9}) {
    SetState(phase, false);
    Step(1);
    const float before = angle();
    Step(10);
    EXPECT_NE(angle(), before) << "phase " << phase;
    EXPECT_GE(angle(), -10.0f);
    EXPECT_LE(angle(), 10.0f);
  }
  // The course is running here, unlike in the loop above, so the stillness comes from the phase
  // and not from a pause.
  for (int phase : {10, 14}) {
    SetState(phase, true);
    // A step in the new phase comes first, so the angle is noted once the treat has had a frame to
    // stop.
    Step(1);
    const float held = angle();
    Step(20);
    EXPECT_EQ(angle(), held) << "phase " << phase;
  }
}

TEST_F(TutorialFlowTest, ASecondControllerRemovesItsOwnObject) {
  game::GameControllerTutorial* live = gt();
  engine::SceneObject& extra = scene().CreateObject("ExtraController");
  extra.Add<game::GameControllerTutorial>();
  // The newcomer is gone after one frame.
  Step(1);
  // The whole object goes, not just the component, so a controller must not share its object with
  // anything that has to survive.
  EXPECT_EQ(Find("ExtraController"), nullptr);
  // The first controller stays the live one, and pointers taken to it earlier remain valid.
  EXPECT_EQ(gt(), live);
}

}  // namespace
