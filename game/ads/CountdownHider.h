// CountdownHider: the continuation offer's time limit. Sits on the offer
// panel; the first time the panel shows, it schedules DeactivateSelfEndGame
// 5 game-clock seconds later, which ends the run and hides the panel if the
// player has not started the video by then.
#pragma once

#include "engine/core/Component.h"

namespace game {

class CountdownHider : public engine::Component {
 public:
  static constexpr float kOfferSeconds = 5.0f;

  void Start() override;
  // Ends the run (and hides this object) while the offer is still showing;
  // does nothing once the player has chosen to watch.
  void DeactivateSelfEndGame();

  // Game-clock seconds until the offer times out (kOfferSeconds before Start, 0 after).
  float SecondsLeft() const;

 private:
  double deadline_ = -1.0;  // game-clock time of the timeout; < 0 until scheduled
};

}  // namespace game
