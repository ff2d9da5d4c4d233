// TutorialExit: the way out of a tutorial opened from the main menu ("How to
// play"): a close button and Escape (the back key, a gamepad's Start) return
// to the menu at any step. A first-time player, sent here at launch, keeps
// the guided flow: without the menu before it, the button stays hidden and
// Escape does nothing. A restart of the tutorial keeps the way out, since the
// scene it was opened from stays the same.
//
// Lives on the tutorial's controller object beside LoadScene.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class LoadScene;

class TutorialExit : public engine::Component {
 public:
  engine::SceneObject* closeButton = nullptr;
  std::string menuScene = "MainMenu";  // where the way out leads, and from where it is offered
  LoadScene* loadScript = nullptr;     // taken from the own object

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  // Shows the close button exactly when the tutorial was opened from the menu.
  void Start() override;
  // Escape leaves, when a way out is offered.
  void Update() override;

  bool offered() const { return offered_; }
  // Back to the menu (the close button's handler).
  void ReturnToMenu();

 private:
  bool offered_ = false;
};

}  // namespace game
