/*
 * Turns the first touch into the cat's jumps and ducks, with their animations and sounds, and
 * reacts when the cat hits an obstacle. Awake finds the partners the other methods rely on. Update
 * starts the run and reads gestures, carrying the jump count, hold time and ducking flag from
 * frame to frame, while CatLanded clears the jump count on the ground. Hitting an obstacle puts
 * the cat to sleep before the run's ending is decided, and CatWake lifts that sleep.
 */
#include "game/cat/CatMove.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Animator.h"
#include "engine/ui/HitTest.h"
#include "game/ads/AdsRewardedResumeGame.h"
#include "game/data/DataController.h"
#include "game/run/GameController.h"
#include "game/ui/SFXController.h"

namespace game {

void CatMove::Awake() {
  if (gameControllerObj) adsRewardedResumeScript = gameControllerObj->Get<AdsRewardedResumeGame>();
  if (dataControllerObj) soundController = dataControllerObj->Get<SFXController>();
  // Here rather than in Start: contacts of the first physics step come before it.
  catRigidBody = Get<engine::RigidBody2D>();
  anim = Get<engine::Animator>();
}

// The offer script is not required, because OnCollisionEnter falls back to the controller without
// it. Sound, body and animator are filled in by Awake, so this check only makes sense after it.
void CatMove::RequiredFields(engine::FieldCheck& check) const {
  check.Require(gameControllerObj, "gameControllerObj");
  check.Require(soundController, "dataControllerObj (with an SFXController)");
  check.Require(catRigidBody, "a RigidBody2D on the same object");
  check.Require(anim, "an Animator on the same object");
}

void CatMove::Start() {
  catRigidBody->SetConstraints(engine::Constraints2D::FreezeRotation);
  jumpCount = 0;
  // On a screen 720 high this gives 108; a longer vertical drag is no longer a tap or hold.
  dragDistance = static_cast<float>(Engine().screen.height * 15 / 100);
}

void CatMove::Update() {
  GameController* gc = gameControllerObj;
  engine::Input* input = Engine().input;
  if (!input) return;
  const bool hasTouch = input->touchCount() > 0;
  const engine::Touch* touch = hasTouch ? &input->GetTouch(0) : nullptr;
  auto overUi = [this, touch] { return engine::IsPointerOverUI(*Engine().scenes, touch->position); };

  const bool waiting = !gc->gameActive && !gc->gameOver && !gc->menuOpen && !gc->adPanelShowing;
  // The keys and the gamepad act as a finger only while a touch would start
  // the run or make a gesture: never on the menu, the offer or the end panel.
  if (waiting || (gc->gameActive && !gc->gameOver && !gc->menuOpen)) input->ClaimVirtualFinger();
  if (waiting) {
    if (touch && touch->phase == engine::TouchPhase::kBegan && !overUi()) {
      gc->StartGame();
      CatRun();
    }
  } else if (gc->gameActive && !gc->gameOver && !gc->menuOpen && touch && startTouchEnded && !overUi()) {
    const engine::TouchPhase phase = touch->phase;
    const engine::Vec3 pos(touch->position, 0.0f);
    if (phase == engine::TouchPhase::kBegan) {
      firstTouchPos = pos;
      lastTouchPos = pos;
      touchTime = 0.0f;
    } else {
      if (phase == engine::TouchPhase::kMoved || phase == engine::TouchPhase::kEnded) lastTouchPos = pos;
      if (!dontIncrementTime) touchTime += GetTime().deltaTime();
    }

    const bool ended = phase == engine::TouchPhase::kEnded;
    // Negative means downward: from y 400 to 280 gives -120, a duck when dragDistance is 108,
    // while -100 still counts as a tap or hold.
    const float d = lastTouchPos.y - firstTouchPos.y;
    if (std::abs(d) <= dragDistance) {
      // A count of 0 or 1 allows a second jump in the air, but a third waits for a landing. A hold
      // jumps with the finger still down, and dontIncrementTime then stops its release from
      // jumping again.
      if ((ended || touchTime > kHoldJumpSeconds) && jumpCount <= 1 && !catDucking && !dontIncrementTime) {
        if (!ended) dontIncrementTime = true;
        CatJump();
      }
      if (ended) dontIncrementTime = false;
    } else if (d < 0) {
      // No ducking in the air, but a finger kept low ducks once the cat has landed.
      if (jumpCount == 0 && !catDucking) {
        CatDuck();
        catDucking = true;
      }
    }
    // Tested after the jump branch, so the release that ends a duck cannot also jump.
    if (catDucking && ended) {
      CatRun();
      catDucking = false;
    }
  }

  // Set last, so the release of the touch that started the run is not itself read as a jump.
  if (touch && touch->phase == engine::TouchPhase::kEnded && !startTouchEnded) startTouchEnded = true;
}

void CatMove::OnCollisionEnter(const engine::Collision2D& collision) {
  GameController* gc = gameControllerObj;
  if (!collision.object || collision.object->tag() != "Obstacle") return;
  if (!gc->gameActive || gc->gameOver) return;
  soundController->PlayLandingSound();
  CatSleep();
  if (adsRewardedResumeScript) {
    adsRewardedResumeScript->GameEnd();
  } else {
    gc->GameEnd();
  }
}

void CatMove::CatRun() { anim->SetTrigger("Run"); }

void CatMove::CatDuck() {
  anim->SetTrigger("Duck");
  soundController->PlayDuckingSound();
}

void CatMove::CatJump() {
  // A second jump starts from rest, so earlier rising or falling speed does not alter its height.
  if (jumpCount != 0) catRigidBody->SetVelocity({0.0f, 0.0f});
  catRigidBody->AddForce({0.0f, kJumpForce});
  soundController->PlayJumpSound();
  anim->SetTrigger("Jump");
  jumpCount += 1;
}

void CatMove::CatLanded() {
  if (jumpCount > 0) {
    anim->SetTrigger("RunLand");
    // Otherwise a finger held through the landing could jump at once on time gathered in the air.
    touchTime = 0.0f;
    soundController->PlayLandingSound();
  }
  jumpCount = 0;
}

void CatMove::CatSleep() {
  anim->SetTrigger("Sleep");
  catRigidBody->SetMass(0.3f);
  catRigidBody->SetVelocity({0.0f, 0.0f});
  // Vertical movement stays free, so a cat hit in mid-air can still fall.
  catRigidBody->SetConstraints(engine::Constraints2D::FreezePositionX |
                               engine::Constraints2D::FreezeRotation);
}

void CatMove::CatWake() {
  anim->SetTrigger("Run");
  catRigidBody->SetConstraints(engine::Constraints2D::None);
  catRigidBody->SetConstraints(engine::Constraints2D::FreezeRotation);
  catRigidBody->SetMass(1.0f);
}

}  // namespace game
