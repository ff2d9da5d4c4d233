#include "game/run/GameController.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "game/ads/AdsPlacement.h"
#include "game/data/Culture.h"
#include "game/data/DataController.h"
#include "game/online/HighScoreUploader.h"
#include "game/outfits/CustomizationSpriteChanger.h"
#include "game/ui/RateGameNotifier.h"
#include "game/ui/SFXController.h"
#include "game/world/SpawnCollectible.h"
#include "game/world/SpawnObstacle.h"

namespace game {

engine::Ref<GameController> GameController::instance;

namespace {
engine::Label* LabelOf(engine::SceneObject* o) { return o ? o->GetInChildren<engine::Label>() : nullptr; }
void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

void GameController::Awake() {
  if (!instance) {
    instance = this;
  } else if (instance.get() != this) {
    Object().Destroy();
  }
  if (dataControllerObj) {
    dataControllerScript = dataControllerObj->Get<DataController>();
    soundController = dataControllerObj->Get<SFXController>();
    rateGameNotifierScript = dataControllerObj->Get<RateGameNotifier>();
  }
  customizationSpriteChangerScript = Get<CustomizationSpriteChanger>();
  hsUploader = Get<HighScoreUploader>();
  spawnCollectibleScript = Get<SpawnCollectible>();
  spawnObstacleScript = Get<SpawnObstacle>();
}

void GameController::Start() {
  scoreCollectiblesText = LabelOf(scoreCollectiblesTextObj);
  endCollectiblesText = LabelOf(endCollectiblesTextObj);
  finalScoreText = LabelOf(finalScoreTextObj);
  bestScoreText = LabelOf(bestScoreTextObj);
  LoadCustomization();
  if (dataControllerScript) normalVideoAdScript = dataControllerScript->Object().Get<AdsPlacement>();
}

void GameController::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void GameController::Update() {
  if (!gameActive || gameOver) return;
  const auto now = static_cast<float>(GetTime().time());
  // One tick per frame at most: a slow frame scores once, and the next second
  // counts from this frame, not from the missed target.
  if (now - lastUpdate >= 1.0f) {
    score += scorePerSecond;
    UpdateScoreCollectiblesText();
    lastUpdate = now;
  }
  playTime += GetTime().deltaTime();
}

void GameController::StartGame() {
  gameActive = true;
  Show(startText, false);
}

void GameController::AddToScore(int scoreToAdd) {
  score += scoreToAdd;
  UpdateScoreCollectiblesText();
}

void GameController::AddToCollectiblesPickedUp() {
  collectiblesPickedUp += 1;
  UpdateScoreCollectiblesText();
  if (soundController) soundController->PlayCrunchSound();
}

void GameController::AddRareToCollectiblesPickedUp() {
  collectiblesPickedUp += 10;
  UpdateScoreCollectiblesText();
  if (soundController) soundController->PlayPurrShort();
}

void GameController::UpdateScoreCollectiblesText() {
  if (!scoreCollectiblesText) return;
  scoreCollectiblesText->SetText("Score: " + culture::FormatDouble(score) + "\n<sprite=0> " +
                                 culture::FormatDouble(collectiblesPickedUp));
}

void GameController::UpdateEndText(bool newHighScore) {
  const double best = dataControllerScript ? dataControllerScript->GetHighScore() : 0;
  if (finalScoreText) finalScoreText->SetText("Final Score: " + culture::FormatDouble(score));
  if (bestScoreText) bestScoreText->SetText("Best Score: " + culture::FormatDouble(best));
  if (newHighScore) {
    Show(highScoreImage, true);
    Show(placeholderHighScoreImage, true);
    if (soundController) {
      soundController->StopSFX();
      soundController->PlayPurr();
    }
  } else {
    Show(highScoreImage, false);
    Show(placeholderHighScoreImage, false);
  }
  if (endCollectiblesText) endCollectiblesText->SetText("<sprite=0> + " + culture::FormatDouble(collectiblesPickedUp));
}

void GameController::GamePausePreAd() {
  gameActive = false;
  Show(scoreCollectiblesTextObj, false);
  Show(menuButton, false);
  const double best = dataControllerScript ? dataControllerScript->GetHighScore() : 0;
  if (adPanelScoreText) adPanelScoreText->SetText("Current Score: " + culture::FormatDouble(score));
  if (adPanelHighScoreText) adPanelHighScoreText->SetText("High Score: " + culture::FormatDouble(best));
  if (adPanelCollectiblesText) adPanelCollectiblesText->SetText("<sprite=0> " + culture::FormatDouble(collectiblesPickedUp));
}

void GameController::GameResumePostAd() {
  gameActive = true;
  Show(scoreCollectiblesTextObj, true);
  Show(menuButton, true);
  if (spawnObstacleScript) spawnObstacleScript->ReSpawn();
  if (spawnCollectibleScript) spawnCollectibleScript->ReSpawnCollectibles();
}

void GameController::RecordPlayTime() {
  if (!dataControllerScript) return;
  dataControllerScript->AddToPlayTime(playTime);
  if (dataControllerScript->GetReviewWindowShown() != engine::DateTime(1950, 1, 1)) {
    dataControllerScript->AddToReviewPlayTime(playTime);
  }
}

void GameController::GameEnd() {
  RecordPlayTime();
  if (rateGameNotifierScript && dataControllerScript &&
      dataControllerScript->GetPlayTime() < dataControllerScript->adTimeout) {
    rateGameNotifierScript->CheckNotification();
  }
  if (normalVideoAdScript) normalVideoAdScript->StartTask(normalVideoAdScript->ShowAdWhenReady());
  gameOver = true;
  gameActive = false;
  Show(scoreCollectiblesTextObj, false);
  const bool newHighScore = dataControllerScript && dataControllerScript->SubmitNewScore(score);
  if (hsUploader) StartTask(hsUploader->PostScores(score));
  UpdateEndText(newHighScore);
  if (dataControllerScript) dataControllerScript->AddTotalCollectibles(collectiblesPickedUp);
  // On its way to disk now, off the frame (the store's writer thread).
  if (Engine().store) Engine().store->FlushIfChanged();
  Show(endPanel, true);
  Show(menuButton, false);
}

void GameController::GameEndChangeScene() {
  RecordPlayTime();
  if (normalVideoAdScript) normalVideoAdScript->StartTask(normalVideoAdScript->ShowAdWhenReady());
  gameOver = true;
  gameActive = false;
  if (dataControllerScript) {
    (void)dataControllerScript->SubmitNewScore(score);
  }
  // Dies with the scene the caller is leaving, unless it ends first.
  if (hsUploader) StartTask(hsUploader->PostScores(score));
  if (dataControllerScript) dataControllerScript->AddTotalCollectibles(collectiblesPickedUp);
  // On its way to disk now, off the frame (the store's writer thread).
  if (Engine().store) Engine().store->FlushIfChanged();
}

void GameController::RestartGame() { Engine().scenes->LoadScene(GetScene().name()); }

void GameController::CallResubmitBothScores() { StartTask(ResubmitBothScores(score)); }

engine::Task GameController::ResubmitBothScores(double newScore) {
  if (!hsUploader || !dataControllerScript) co_return;
  const double highScore = dataControllerScript->GetHighScore();
  if (highScore > 0) co_await hsUploader->PostScores(highScore);
  // A run that set the high score is uploaded once.
  if (highScore != newScore) co_await hsUploader->PostScores(newScore);
}

void GameController::CallResubmitNewScore() { StartTask(ResubmitNewScore(score)); }

void GameController::CallResubmitNewHighScore() {
  if (dataControllerScript) StartTask(ResubmitNewScore(dataControllerScript->GetHighScore()));
}

engine::Task GameController::ResubmitNewScore(double newScore) {
  if (hsUploader) co_await hsUploader->PostScores(newScore);
}

void GameController::LoadCustomization() {
  if (!customizationSpriteChangerScript) return;
  customizationSpriteChangerScript->ChangeHat();
  customizationSpriteChangerScript->ChangeNeckwear();
}

}  // namespace game
