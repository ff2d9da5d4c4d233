// CatMoveTutorial: the cat of "TutorialScene", a reduced run cat that takes
// only the gesture the script asks for, and only while the course is paused
// at an instruction; the gesture moves the cat and restarts the course.
//
//   phases 3, 4   a touch going down (not on the interface) jumps at once
//   phases 5, 6   a downward swipe beyond dragDistance ducks, unless a failed
//                 duck is waiting for its retry (tutorialReset); lifting the
//                 finger while the course runs stands the cat up again
//
// The cat is in one of three conditions: running (animation on, gravity on),
// ducking (catDucking), or frozen by PauseAnimation (animation held, no
// velocity, no gravity, so it hangs where it is, in mid-air too). Any of
// CatJump, CatDuck and CatRun unfreezes it and restarts the course.
//
// Failed duck: touching the body tagged "FlowerPot" (the hanging pot) while
// the course runs stops the course, shows duckFailTextObj, freezes the cat,
// moves the pot and the end area kRetryShift further away, marks the retry
// (tutorialReset), re-arms the pot's instruction trigger and hides the
// instruction of the phase. The scene's retry control then sets phase 6 and
// calls ResumeAfterCollision.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
class RigidBody2D;
class SceneObject;
}  // namespace engine

namespace game {

class DataController;
class JumpTutorialPhaseTrigger;
class SFXController;

class CatMoveTutorial : public engine::Component {
 public:
  static constexpr float kJumpForce = 250.0f;   // newtons, applied for one physics step
  static constexpr float kRetryShift = 3.5f;    // world units the pot and end area move per failed duck

  DataController* dataControllerObj = nullptr;  // its object carries the SFXController
  engine::SceneObject* duckFailTextObj = nullptr;
  engine::SceneObject* prevText = nullptr;       // hidden on a failed duck in phase 5
  engine::SceneObject* resetPrevText = nullptr;  // hidden on a failed duck in phase 6
  engine::SceneObject* flowerPot = nullptr;      // the hanging pot; carries a JumpTutorialPhaseTrigger
  engine::SceneObject* endArea = nullptr;        // carries the LastPhaseTrigger
  engine::Animator* anim = nullptr;
  float dragDistance = 0.0f;  // screen pixels of vertical travel that make a swipe
  engine::RigidBody2D* catRigidBody = nullptr;
  SFXController* soundController = nullptr;
  bool catDucking = false;
  engine::Vec3 firstTouchPos;  // screen pixels, y up
  engine::Vec3 lastTouchPos;
  JumpTutorialPhaseTrigger* jumpPhaseTriggerScript = nullptr;
  // The gravity scale the movements restore after a pause (PauseAnimation
  // sets 0). The scene sets the run cat's, so the lesson's jump is the run's.
  float gravityScale = 1.0f;

  void Awake() override;
  // The lesson cards it switches, the pot and the end area it moves back,
  // the pot's trigger, the effects, its body and animator.
  void RequiredFields(engine::FieldCheck& check) const override;
  // Takes the body (adding the rotation freeze to the scene's constraints),
  // the animator and dragDistance.
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision2D& collision) override;

  void CatJump();
  void CatDuck();
  void CatRun();
  void PauseAnimation();
  void CatLanded();
  // For the scene's retry control after a failed duck.
  void ResumeAfterCollision();

 private:
  void SetCourseRunning();
  void Unfreeze();
};

}  // namespace game
