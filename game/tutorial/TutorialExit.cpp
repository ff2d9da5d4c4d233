/*
 * Offers a way back to the menu only when the menu was the previous scene. Start decides this once
 * in offered_, which governs the button's visibility, the key check in Update and ReturnToMenu.
 */
#include "game/tutorial/TutorialExit.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "game/ui/LoadScene.h"

namespace game {

void TutorialExit::Awake() { loadScript = Get<LoadScene>(); }

void TutorialExit::RequiredFields(engine::FieldCheck& check) const {
  check.Require(closeButton, "closeButton");
  check.Require(loadScript, "loadScript (LoadScene on the same object)");
}

void TutorialExit::Start() {
  const engine::SceneManager* scenes = Engine().scenes;
  offered_ = scenes && scenes->previousSceneName() == menuScene;
  closeButton->SetActive(offered_);
}

void TutorialExit::Update() {
  const engine::Input* input = Engine().input;
  if (offered_ && input && input->menuPressed()) ReturnToMenu();
}

void TutorialExit::ReturnToMenu() {
  // Covers callers other than Update, which has already tested the flag.
  if (!offered_) return;
  const engine::SceneManager* scenes = Engine().scenes;
  // If the name has no index, nothing is loaded.
  if (const auto index = scenes ? scenes->IndexOf(menuScene) : std::nullopt) loadScript->LoadByIndex(*index);
}

}  // namespace game
