#include "game/ui/RateGameNotifier.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void RateGameNotifier::Start() { dataControllerScript = Get<DataController>(); }

void RateGameNotifier::HideWindow() {
  if (reviewNotificationWindow) reviewNotificationWindow->SetActive(false);
}

void RateGameNotifier::CheckNotification() {
  if (!dataControllerScript) return;
  const engine::DateTime last = dataControllerScript->GetReviewWindowShown();
  if (last != NeverAgainDate() && dataControllerScript->GetReviewPlayTime() > kPlayTimeNeeded) {
    const double days = Engine().clock().Now().DaysSince(last);
    if (days > kDaysBetweenPrompts && reviewNotificationWindow) reviewNotificationWindow->SetActive(true);
    return;
  }
  HideWindow();
}

void RateGameNotifier::OpenGamePlayStore() {
  if (Engine().platform && dataControllerScript) Engine().platform->OpenURL(dataControllerScript->playStoreURL);
  if (dataControllerScript) dataControllerScript->SetReviewWindowLastShown(NeverAgainDate());
  HideWindow();
}

void RateGameNotifier::LaterClicked() {
  if (dataControllerScript) {
    dataControllerScript->ClearReviewPlayTime();
    dataControllerScript->SetReviewWindowLastShown(Engine().clock().Now());
  }
  HideWindow();
}

void RateGameNotifier::NoClicked() {
  if (dataControllerScript) dataControllerScript->SetReviewWindowLastShown(NeverAgainDate());
  HideWindow();
}

}  // namespace game
