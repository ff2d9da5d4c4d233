/*
 * Ends the run when the continuation offer runs out. Start sets the timer and the deadline from
 * the same duration, so the time SecondsLeft reports matches the timeout.
 */
#include "game/ads/CountdownHider.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "game/run/GameController.h"

namespace game {

void CountdownHider::Start() {
  deadline_ = GetTime().time() + kOfferSeconds;
  Invoke([this] { DeactivateSelfEndGame(); }, kOfferSeconds);
}

void CountdownHider::DeactivateSelfEndGame() {
  GameController* gc = GameController::instance.get();
  // AdsRewardedResumeGame::ShowAd lowers this flag, which turns the pending timer into a no-op.
  if (!gc || !gc->adPanelShowing) return;
  gc->GameEnd();
  Object().SetActive(false);
}

float CountdownHider::SecondsLeft() const {
  if (deadline_ < 0.0) return kOfferSeconds;
  // Clamped: a deadline of 12 read at time 13.5 gives 0, not -1.5.
  return static_cast<float>(std::max(0.0, deadline_ - GetTime().time()));
}

}  // namespace game
