// AdsPlacement: the interstitial. At the end of a run the run controller
// starts ShowAdWhenReady, which shows a video of placement "video" when the
// stored play time since the last video exceeds DataController::adTimeout,
// and then resets that play time (in the record and in the run controller).
// Sits on the object that carries the DataController.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace game {

class DataController;

class AdsPlacement : public engine::Component {
 public:
  static constexpr float kPollSeconds = 0.25f;  // game-clock seconds between readiness checks

  std::string placementId = "video";
  DataController* dataControllerScript = nullptr;

  // Finds the DataController on its own object.
  void Awake() override;

  // Starts ShowAdWhenReady on this component (for a button).
  void ShowAd();
  // 1. Ends at once unless the stored play time is strictly above adTimeout.
  // 2. Asks the service every kPollSeconds until the placement is ready (the
  //    play time is not tested again).
  // 3. Shows the content when it is a video, without a result callback, and
  //    resets the stored and the run controller's play time. The result of
  //    the video is not observed.
  // Ends with its scene: a restart cancels a waiting task.
  engine::Task ShowAdWhenReady();
};

}  // namespace game
