// CatMove: the cat of "MainScene". Reads the first finger, turns taps, holds
// and downward swipes into jumps (at most two before landing) and ducks,
// starts the run on the very first touch, and on obstacle contact puts the cat
// to sleep and hands the end of the run on. The cat never moves sideways by
// itself: the world scrolls past it.
//
// Gestures: a tap jumps when the finger lifts; a touch held longer than 0.25 s
// jumps once while still held (a latch stops the hold timer and blocks further
// jumps from that touch); a second tap or hold in the air gives the second
// jump, which first cancels the vertical velocity; a downward swipe beyond
// dragDistance ducks, only on the ground, until the finger lifts. The touch
// that starts the run never jumps.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
class RigidBody2D;
}  // namespace engine

namespace game {

class AdsRewardedResumeGame;
class DataController;
class GameController;
class SFXController;

class CatMove : public engine::Component {
 public:
  static constexpr float kJumpForce = 250.0f;  // newtons, applied for one physics step
  static constexpr float kHoldJumpSeconds = 0.25f;

  GameController* gameControllerObj = nullptr;
  DataController* dataControllerObj = nullptr;
  SFXController* soundController = nullptr;
  engine::RigidBody2D* catRigidBody = nullptr;
  int jumpCount = 0;  // jumps since the last landing: 0, 1 or 2
  engine::Animator* anim = nullptr;
  bool catDucking = false;
  engine::Vec3 firstTouchPos;  // screen pixels, y up
  engine::Vec3 lastTouchPos;
  float dragDistance = 0.0f;  // screen pixels of vertical travel that make a swipe
  bool startTouchEnded = false;
  float touchTime = 0.0f;  // seconds the current touch has been held
  bool dontIncrementTime = false;  // hold-jump latch
  AdsRewardedResumeGame* adsRewardedResumeScript = nullptr;

  void Awake() override;
  // The run controller, the effects, its body and animator; the run
  // continuation is optional (without it an obstacle ends the run).
  void RequiredFields(engine::FieldCheck& check) const override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision2D& collision) override;

  void CatRun();
  void CatDuck();
  void CatJump();
  void CatLanded();
  void CatSleep();
  void CatWake();
};

}  // namespace game
