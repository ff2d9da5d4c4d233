#include "game/ads/AdsRewardedResumeGame.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/Config.h"
#include "game/cat/CatMove.h"
#include "game/data/DataController.h"
#include "game/run/GameController.h"

namespace game {

std::string AdsRewardedResumeGame::FailedMessage() {
  return std::string(kFailedText) + config::kSupportEmail + ".";
}

void AdsRewardedResumeGame::RequiredFields(engine::FieldCheck& check) const {
  check.Require(showAdButton, "showAdButton");
  check.Require(playAdPanel, "playAdPanel");
  // The partners below are taken in Start, which the check comes before.
  check.Require(catObject && catObject->Get<CatMove>(), "catObject (with a CatMove)");
  check.Require(dataControllerObj && dataControllerObj->Get<DataController>(), "dataControllerObj (with a DataController)");
  check.Require(alertTextObj && alertTextObj->GetInChildren<engine::Label>(), "alertTextObj (with a label)");
}

void AdsRewardedResumeGame::Start() {
  dataControllerScript = dataControllerObj->Get<DataController>();
  catMoveScript = catObject->Get<CatMove>();
  alertText = alertTextObj->GetInChildren<engine::Label>();
}

GameController* AdsRewardedResumeGame::Controller() const {
  if (GameController* own = Get<GameController>()) return own;
  return GameController::instance.get();
}

void AdsRewardedResumeGame::GameEnd() {
  GameController* gc = Controller();
  if (!gc) return;
  engine::ads::AdService* ads = Engine().ads;
  if (!ads || !ads->IsReady(placementId) || adWatched) {
    gc->GameEnd();
    return;
  }
  gc->GamePausePreAd();
  videoRequested_ = false;
  engine::Ref<AdsRewardedResumeGame> self(this);
  showAdButton->AddListener([self] {
    if (AdsRewardedResumeGame* s = self.get()) s->ShowAd();
  });
  playAdPanel->SetActive(true);
  gc->adPanelShowing = true;
}

void AdsRewardedResumeGame::ShowAd() {
  GameController* gc = Controller();
  // A second press, or a press after the offer timed out, must not start a
  // second video: each result ends or resumes the run, which may happen once.
  // (The flag stays up after a timeout; the run is over then.)
  if (!gc || videoRequested_ || !gc->adPanelShowing || gc->gameOver) return;
  videoRequested_ = true;
  gc->adPanelShowing = false;
  engine::ads::AdService* ads = Engine().ads;
  if (!ads) {
    HandleShowResult(engine::ads::ShowResult::kFailed);
    return;
  }
  engine::Ref<AdsRewardedResumeGame> self(this);
  ads->Show(ads->GetPlacementContent(placementId), [self](engine::ads::ShowResult result) {
    if (AdsRewardedResumeGame* s = self.get()) s->HandleShowResult(result);
  });
}

void AdsRewardedResumeGame::HandleShowResult(engine::ads::ShowResult result) {
  GameController* gc = Controller();
  if (!gc) return;
  switch (result) {
    case engine::ads::ShowResult::kFinished:
      alertTextObj->SetActive(false);
      dataControllerScript->ResetPlayTime();
      gc->ResetPlayTime();
      adWatched = true;
      playAdPanel->SetActive(false);
      catMoveScript->CatWake();
      gc->GameResumePostAd();
      break;
    case engine::ads::ShowResult::kFailed:
      // The offer goes away with the run, so the end panel stands alone.
      playAdPanel->SetActive(false);
      gc->GameEnd();
      ShowAlert(FailedMessage());
      break;
    case engine::ads::ShowResult::kSkipped:
      playAdPanel->SetActive(false);
      gc->GameEnd();
      ShowAlert(kSkippedText);
      break;
  }
}

void AdsRewardedResumeGame::ShowAlert(const std::string& text) {
  alertText->SetText(text);
  alertTextObj->SetActive(true);
}

}  // namespace game
