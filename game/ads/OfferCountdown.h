// OfferCountdown: shows the continuation offer's time left, as whole seconds
// on a label and as a bar that shrinks to nothing, from the CountdownHider
// that enforces it.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class Label;
class RectTransform;
}  // namespace engine

namespace game {

class CountdownHider;

class OfferCountdown : public engine::Component {
 public:
  CountdownHider* hider = nullptr;
  engine::Label* label = nullptr;      // "Offer ends in N"
  engine::RectTransform* bar = nullptr;  // its width shrinks from fullWidth to 0
  float fullWidth = 600.0f;            // reference pixels

  void Update() override;
};

}  // namespace game
