/*
 * Redraws the offer's remaining time each frame from CountdownHider's clock, keeping no timer of
 * its own.
 */
#include "game/ads/OfferCountdown.h"

#include <cmath>
#include <string>

#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/CountdownHider.h"

namespace game {

void OfferCountdown::Update() {
  if (!hider) return;
  const float left = hider->SecondsLeft();
  // Rounds up, so 4.2 reads 5. The small subtraction absorbs float error: 3.00005 still reads 3,
  // not 4.
  if (label) label->SetText("Offer ends in " + std::to_string(static_cast<int>(std::ceil(left - 1e-4f))));
  if (bar) bar->sizeDelta.x = fullWidth * left / CountdownHider::kOfferSeconds;
}

}  // namespace game
