// RateGameNotifier: the window that asks the player to rate the game. It
// shows at the end of a run (when no interstitial is due) after more than
// 600 seconds of play since it was last put off and more than 90 days after
// the player last chose Later; after Rate or No it never shows again.
//
// The stored date tells the state: 1900-01-01 never answered, 1950-01-01
// rated or declined (final), any other date the time Later was chosen.
// Lives on the run scene's player-data object.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/DateTime.h"

namespace engine {
class SceneObject;
}

namespace game {

class DataController;

class RateGameNotifier : public engine::Component {
 public:
  // Review play time (seconds) that must be exceeded before the window shows.
  static constexpr float kPlayTimeNeeded = 600.0f;
  // Days since the last Later that must be exceeded.
  static constexpr double kDaysBetweenPrompts = 90.0;
  // The stored date that means "never ask again".
  static engine::DateTime NeverAgainDate() { return engine::DateTime(1950, 1, 1); }

  engine::SceneObject* reviewNotificationWindow = nullptr;
  DataController* dataControllerScript = nullptr;

  void Start() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  // Shows the window when both thresholds are passed; hides it for good after
  // Rate or No; otherwise leaves it as it is. Called by the run controller.
  void CheckNotification();
  // The Rate button: opens the store page, never asks again.
  void OpenGamePlayStore();
  // The Later button: counts play time and days afresh from now.
  void LaterClicked();
  // The No button: never asks again.
  void NoClicked();

 private:
  void HideWindow();
};

}  // namespace game
