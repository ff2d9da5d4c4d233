// OpenCloseMenu: the in-run menu panel. Opening it freezes the game (time
// scale 0), which stops scrolling, spawning, the score clock and the cat;
// labels and buttons keep working. The start hint is touched only while the
// run waits for its first touch.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class OpenCloseMenu : public engine::Component {
 public:
  engine::SceneObject* menuPanel = nullptr;
  engine::SceneObject* startText = nullptr;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  void Update() override;

  void OpenMenuPanel();
  void ShowPanel();
  void CloseMenuPanel();
  void HidePanel();
};

}  // namespace game
