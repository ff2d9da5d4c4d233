// DeactivateOnExit: on the trigger area that bounds the play area. Obstacles
// and treats that leave it are hidden, so their pools can place them again;
// the cat, clouds and ground tiles are left alone.
#pragma once

#include "engine/core/Component.h"

namespace game {

class DeactivateOnExit : public engine::Component {
 public:
  void OnTriggerExit(engine::Collider2D& other) override;
};

}  // namespace game
