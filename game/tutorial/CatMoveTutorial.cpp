/*
 * Checks the first touch each frame against the phase and flags of the live GameControllerTutorial
 * and turns it into a jump or a duck. Gestures count while tutorialActive is false; the movement
 * they start sets it, which shuts out further ones until the course next stops. Hitting the pot
 * does the reverse, clearing the flag and freezing body and animator. The movements use the
 * pointers Awake fills without checking them.
 */
#include "game/tutorial/CatMoveTutorial.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Animator.h"
#include "engine/ui/HitTest.h"
#include "game/data/DataController.h"
#include "game/tutorial/GameControllerTutorial.h"
#include "game/tutorial/JumpTutorialPhaseTrigger.h"
#include "game/ui/SFXController.h"

namespace game {

void CatMoveTutorial::Awake() {
  if (dataControllerObj) soundController = dataControllerObj->Get<SFXController>();
  if (flowerPot) jumpPhaseTriggerScript = flowerPot->Get<JumpTutorialPhaseTrigger>();
  // Here rather than in Start: contacts of the first physics step come before it.
  catRigidBody = Get<engine::RigidBody2D>();
  anim = Get<engine::Animator>();
}

void CatMoveTutorial::RequiredFields(engine::FieldCheck& check) const {
  // Tests what Awake looked up, so it is meaningful only after Awake. A null means that either the
  // object or the component on it is absent.
  check.Require(soundController, "dataControllerObj (with an SFXController)");
  check.Require(flowerPot, "flowerPot");
  check.Require(jumpPhaseTriggerScript, "flowerPot (with a JumpTutorialPhaseTrigger)");
  check.Require(endArea, "endArea");
  check.Require(duckFailTextObj, "duckFailTextObj");
  check.Require(prevText, "prevText");
  check.Require(resetPrevText, "resetPrevText");
  check.Require(catRigidBody, "a RigidBody2D on the same object");
  check.Require(anim, "an Animator on the same object");
}

void CatMoveTutorial::Start() {
  catRigidBody->SetConstraints(catRigidBody->constraints() | engine::Constraints2D::FreezeRotation);
  // Integer arithmetic drops the fraction: heights of 1080 and 1085 both give 162 pixels.
  dragDistance = static_cast<float>(Engine().screen.height * 15 / 100);
}

void CatMoveTutorial::Update() {
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  engine::Input* input = Engine().input;
  if (!gt || !input) return;
  // The whole tutorial is play: the keys act as a finger wherever the
  // interface leaves room (its buttons are never pressed by them).
  input->ClaimVirtualFinger();
  const engine::Touch* touch = input->touchCount() > 0 ? &input->GetTouch(0) : nullptr;
  auto overUi = [this, touch] { return engine::IsPointerOverUI(*Engine().scenes, touch->position); };
  const int phase = gt->tutorialPhase;
  const bool duckLesson = phase == 5 || phase == 6;

  if (!gt->tutorialActive && (phase == 3 || phase == 4)) {
    // Jump lesson: on touch-down, one jump per pause.
    if (touch && touch->phase == engine::TouchPhase::kBegan && !overUi()) CatJump();
  } else if (!gt->tutorialActive && duckLesson && !gt->tutorialReset && touch && !overUi()) {
    const engine::Vec3 pos(touch->position, 0.0f);
    if (touch->phase == engine::TouchPhase::kBegan) {
      firstTouchPos = pos;
      lastTouchPos = pos;
    } else if (touch->phase == engine::TouchPhase::kMoved || touch->phase == engine::TouchPhase::kEnded) {
      lastTouchPos = pos;
    }
    // Y grows upward, so a downward drag is negative. With dragDistance 162, going from y 700 to
    // 530 gives -170 and ducks; stopping at 540 gives -160 and does not.
    const float d = lastTouchPos.y - firstTouchPos.y;
    if (std::abs(d) > dragDistance && d < 0.0f) {
      CatDuck();
      catDucking = true;
    }
  }

  // Standing up: the finger lifts while the course runs.
  if (gt->tutorialActive && duckLesson && !gt->tutorialReset && touch && catDucking &&
      touch->phase == engine::TouchPhase::kEnded) {
    // CatDuck above has already set tutorialActive, so a swipe that first passes the distance on
    // its kEnded sample ducks and stands up in the same frame.
    CatRun();
    catDucking = false;
  }
}

void CatMoveTutorial::OnCollisionEnter(const engine::Collision2D& collision) {
  GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  if (!gt || !collision.object || collision.object->tag() != "FlowerPot") return;
  // Clearing tutorialActive below makes further contacts with the pot return here, so one failure
  // shifts the course objects once.
  if (!gt->tutorialActive) return;
  soundController->PlayLandingSound();
  gt->tutorialActive = false;
  duckFailTextObj->SetActive(true);
  PauseAnimation();
  // Shifts add up, so two failures move both by 7 units; moving them together keeps the gap
  // between them.
  for (engine::SceneObject* o : {flowerPot, endArea}) o->GetTransform().Translate({kRetryShift, 0.0f, 0.0f});
  gt->tutorialReset = true;
  catDucking = false;
  jumpPhaseTriggerScript->ResetTriggerUsed();
  if (gt->tutorialPhase == 5) prevText->SetActive(false);
  if (gt->tutorialPhase == 6) resetPrevText->SetActive(false);
}

void CatMoveTutorial::SetCourseRunning() {
  if (GameControllerTutorial* gt = GameControllerTutorial::instance.get()) gt->tutorialActive = true;
}

void CatMoveTutorial::Unfreeze() {
  catRigidBody->SetGravityScale(gravityScale);
  anim->SetEnabled(true);
}

void CatMoveTutorial::CatJump() {
  Unfreeze();
  anim->SetTrigger("Jump");
  SetCourseRunning();
  // Cancels leftover motion, so that the jump does not depend on the speed the cat had before.
  catRigidBody->SetVelocity({0.0f, 0.0f});
  catRigidBody->AddForce({0.0f, kJumpForce});
  soundController->PlayJumpSound();
}

void CatMoveTutorial::CatDuck() {
  // A stand-up still waiting in the animator must not cancel the duck.
  anim->ResetTrigger("Run");
  Unfreeze();
  SetCourseRunning();
  anim->SetTrigger("Duck");
  soundController->PlayDuckingSound();
}

void CatMoveTutorial::CatRun() {
  Unfreeze();
  anim->SetTrigger("Run");
  SetCourseRunning();
}

void CatMoveTutorial::PauseAnimation() {
  anim->SetEnabled(false);
  catRigidBody->SetVelocity({0.0f, 0.0f});
  // Zero velocity alone would not hold the cat in mid-air: gravity would start it falling again.
  catRigidBody->SetGravityScale(0.0f);
}

void CatMoveTutorial::CatLanded() {
  anim->SetTrigger("RunLand");
  soundController->PlayLandingSound();
}

void CatMoveTutorial::ResumeAfterCollision() {
  // tutorialReset stays set here, so swipes are still ignored until the pot's re-armed trigger
  // ends the wait.
  SetCourseRunning();
  CatRun();
}

}  // namespace game
