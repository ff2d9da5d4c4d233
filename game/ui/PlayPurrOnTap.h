// PlayPurrOnTap: a new touch on the collider tagged "PurrArea" (the cat)
// restarts the cat's purr; touches that begin on a button or panel never purr.
// Lives beside PlayOnClick, whose source and purr it uses.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class Camera;
}

namespace game {

class PlayOnClick;

class PlayPurrOnTap : public engine::Component {
 public:
  static constexpr const char* kPurrAreaTag = "PurrArea";

  PlayOnClick* playonClickScript = nullptr;

  void Start() override;
  void Update() override;

  // True when an interface element that blocks touches lies under the
  // current (first) touch.
  bool IsPointerOverUIObject() const;

 private:
  engine::Camera* camera_ = nullptr;
};

}  // namespace game
