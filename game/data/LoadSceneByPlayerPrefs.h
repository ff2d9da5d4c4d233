// LoadSceneByPlayerPrefs: picks the first real scene at launch. A player with
// a non-zero stored high score goes to the main menu, everyone else (first
// start, score 0, unreadable entry) to the tutorial.
#pragma once

#include "engine/core/Component.h"

namespace game {

class DataControllerHighScoreOnly;

class LoadSceneByPlayerPrefs final : public engine::Component {
 public:
  // The reader on the same object, found on creation.
  DataControllerHighScoreOnly* dataControllerHS = nullptr;

  void Awake() override;
  // Every component of the launch scene has woken (the high score is loaded)
  // before this runs.
  void Start() override;
  // Asks for "MainMenu" or "TutorialScene" (loaded at the end of this frame)
  // and sets the time scale to 1.
  void LoadFirstScene();
};

}  // namespace game
