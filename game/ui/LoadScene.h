// LoadScene: scene changes from buttons, always leaving the time scale at 1,
// so leaving from the paused menu does not carry the pause into the next scene.
#pragma once

#include "engine/core/Component.h"

namespace game {

class LoadScene : public engine::Component {
 public:
  void LoadByIndex(int sceneIndex);
};

}  // namespace game
