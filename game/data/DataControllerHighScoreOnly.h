// DataControllerHighScoreOnly: the launch scene's reduced record reader. It
// loads nothing but the stored high score (on creation) and writes nothing.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "game/data/PlayerSettings.h"

namespace game {

class DataControllerHighScoreOnly final : public engine::Component {
 public:
  DataControllerHighScoreOnly();

  // Only highScore is filled; every other field keeps the empty record's value.
  PlayerSettings playerSettings;

  void Awake() override;
  // Reads the high score; a missing, undecryptable or unparsable entry gives 0.
  void LoadPlayerSettings();
  double GetHighScore() const { return playerSettings.highScore; }

 private:
  std::string passwordKey_;  // secret, the same value DataController uses
};

}  // namespace game
