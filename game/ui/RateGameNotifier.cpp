/*
 * Decides from a stored date and the review play time whether to show the rating window.
 * CheckNotification only reads these two; the button handlers write them and hide the window, so
 * the next check sees the player's choice.
 */
#include "game/ui/RateGameNotifier.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void RateGameNotifier::Start() { dataControllerScript = Get<DataController>(); }

void RateGameNotifier::RequiredFields(engine::FieldCheck& check) const {
  check.Require(reviewNotificationWindow, "reviewNotificationWindow");
  // Taken in Start, which the check comes before: the check looks itself.
  check.Require(Get<DataController>(), "a DataController on the same object");
}

void RateGameNotifier::HideWindow() { reviewNotificationWindow->SetActive(false); }

void RateGameNotifier::CheckNotification() {
  const engine::DateTime last = dataControllerScript->GetReviewWindowShown();
  if (last != NeverAgainDate() && dataControllerScript->GetReviewPlayTime() > kPlayTimeNeeded) {
    // A stored 1900-01-01 lies far more than 90 days back, so for a player who never answered the
    // play time alone decides.
    const double days = Engine().clock().Now().DaysSince(last);
    if (days > kDaysBetweenPrompts) reviewNotificationWindow->SetActive(true);
    // With 700 seconds but only 30 days the window stays as it is; with 500 seconds the code
    // reaches HideWindow instead.
    return;
  }
  HideWindow();
}

void RateGameNotifier::OpenGamePlayStore() {
  if (Engine().platform) Engine().platform->OpenURL(dataControllerScript->playStoreURL);
  // Stored even when there is no platform to open the page.
  dataControllerScript->SetReviewWindowLastShown(NeverAgainDate());
  HideWindow();
}

void RateGameNotifier::LaterClicked() {
  dataControllerScript->ClearReviewPlayTime();
  dataControllerScript->SetReviewWindowLastShown(Engine().clock().Now());
  HideWindow();
}

void RateGameNotifier::NoClicked() {
  dataControllerScript->SetReviewWindowLastShown(NeverAgainDate());
  HideWindow();
}

}  // namespace game
