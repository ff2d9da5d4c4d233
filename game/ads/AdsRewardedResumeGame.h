// AdsRewardedResumeGame: the run continuation. When the cat hits an obstacle
// during a run, GameEnd either offers one rewarded video (placement
// "rewardedVideoInGame"), pausing the run behind the offer panel, or ends the
// run through the run controller. A finished video lets the same run go on
// with its score and treats; a failed or skipped one ends the run and says
// why in the alert text. At most one continuation per run (adWatched), and
// the offer times out after 5 seconds (CountdownHider).
//
// Sits on the run controller's object; the cat finds it there.
#pragma once

#include <string>

#include "engine/ads/AdService.h"
#include "engine/core/Component.h"

namespace engine {
class Button;
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class CatMove;
class DataController;
class GameController;

class AdsRewardedResumeGame : public engine::Component {
 public:
  static constexpr const char* kFailedText =
      "We're sorry! The video failed to play. If this issue persists, please contact us at ";
  static constexpr const char* kSkippedText = "Sorry, you must complete the video to receive your reward.";

  // Scene wiring.
  engine::Button* showAdButton = nullptr;
  engine::SceneObject* playAdPanel = nullptr;
  engine::SceneObject* catObject = nullptr;
  engine::SceneObject* dataControllerObj = nullptr;
  engine::SceneObject* alertTextObj = nullptr;
  std::string placementId = "rewardedVideoInGame";

  DataController* dataControllerScript = nullptr;
  CatMove* catMoveScript = nullptr;
  bool adWatched = false;  // a continuation video was finished in this run
  engine::Label* alertText = nullptr;

  // Finds the DataController, the cat's CatMove and the alert label.
  void RequiredFields(engine::FieldCheck& check) const override;
  void Start() override;

  // The cat has hit an obstacle during a run (it is already asleep). Ends the
  // run when the placement is not ready or a continuation was used; else
  // pauses the run and shows the offer.
  void GameEnd();
  // The watch button: clears the offer flag and shows the video. Acts once
  // per offer, and only while the offer shows.
  void ShowAd();
  void HandleShowResult(engine::ads::ShowResult result);

  // The failed-video message with the support address.
  static std::string FailedMessage();

 private:
  GameController* Controller() const;
  void ShowAlert(const std::string& text);

  bool videoRequested_ = false;  // the watch button was honoured for this offer
};

}  // namespace game
