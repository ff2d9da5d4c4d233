/*
 * Runs the state of one play session: a run starts, gains points with time and treats, may pause
 * for an ad offer, then ends and is written to the player's record. Two flags carry that state:
 * gameActive lets Update count, and gameOver closes the run for good. Score, treats and play time
 * build up in this object and reach the record only in GameEnd or GameEndChangeScene. Awake must
 * find the partner components before Start, since later methods use most of them without a null
 * check.
 */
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
// A null object gives a null label, so RequiredFields can report a missing object and a missing
// label through the same check.
engine::Label* LabelOf(const engine::SceneObject* o) { return o ? o->GetInChildren<engine::Label>() : nullptr; }
}  // namespace

// The first controller to wake claims the shared instance. A later one destroys its object, yet
// still runs the lookups below, which is why RequiredFields and Start test for the instance again.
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

void GameController::RequiredFields(engine::FieldCheck& check) const {
  if (instance.get() != this) return;  // a second controller: it is on its way out
  check.Require(dataControllerScript, "dataControllerObj (with a DataController)");
  check.Require(soundController, "dataControllerObj (with an SFXController)");
  check.Require(rateGameNotifierScript, "dataControllerObj (with a RateGameNotifier)");
  check.Require(customizationSpriteChangerScript, "a CustomizationSpriteChanger on the same object");
  check.Require(spawnCollectibleScript, "a SpawnCollectible on the same object");
  check.Require(spawnObstacleScript, "a SpawnObstacle on the same object");
  check.Require(hsUploader, "a HighScoreUploader on the same object");
  check.Require(startText, "startText");
  check.Require(endPanel, "endPanel");
  check.Require(menuButton, "menuButton");
  check.Require(highScoreImage, "highScoreImage");
  check.Require(placeholderHighScoreImage, "placeholderHighScoreImage");
  check.Require(LabelOf(scoreCollectiblesTextObj), "scoreCollectiblesTextObj (with a label)");
  check.Require(LabelOf(endCollectiblesTextObj), "endCollectiblesTextObj (with a label)");
  check.Require(LabelOf(finalScoreTextObj), "finalScoreTextObj (with a label)");
  check.Require(LabelOf(bestScoreTextObj), "bestScoreTextObj (with a label)");
  check.Require(adPanelScoreText, "adPanelScoreText");
  check.Require(adPanelHighScoreText, "adPanelHighScoreText");
  check.Require(adPanelCollectiblesText, "adPanelCollectiblesText");
}

void GameController::Start() {
  if (instance.get() != this) return;  // a second controller does nothing
  scoreCollectiblesText = LabelOf(scoreCollectiblesTextObj);
  endCollectiblesText = LabelOf(endCollectiblesTextObj);
  finalScoreText = LabelOf(finalScoreTextObj);
  bestScoreText = LabelOf(bestScoreTextObj);
  LoadCustomization();
  // Optional, unlike the partners in RequiredFields: it stays null when the data object has no ad
  // component, and both ending methods check for that.
  normalVideoAdScript = dataControllerScript->Object().Get<AdsPlacement>();
}

void GameController::OnDestroy() {
  // Only the owner clears the pointer, so a duplicate being destroyed leaves the live controller
  // registered.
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
    // With the last tick at 10.0 and a frame at 12.4, one tick is scored and the next is due at
    // 13.4.
    lastUpdate = now;
  }
  // Counts active play alone: the wait for the first touch and the pause for an ad add nothing.
  playTime += GetTime().deltaTime();
}

// Resets no counters; a fresh run gets its zeroes from the scene reload in RestartGame.
void GameController::StartGame() {
  gameActive = true;
  startText->SetActive(false);
}

// Does not test the run's state itself. The rare treat, for one, checks InPlay before it calls
// this.
void GameController::AddToScore(int scoreToAdd) {
  score += scoreToAdd;
  UpdateScoreCollectiblesText();
}

void GameController::AddToCollectiblesPickedUp() {
  collectiblesPickedUp += 1;
  UpdateScoreCollectiblesText();
  soundController->PlayCrunchSound();
}

void GameController::AddRareToCollectiblesPickedUp() {
  collectiblesPickedUp += 10;
  UpdateScoreCollectiblesText();
  soundController->PlayPurrShort();
}

void GameController::UpdateScoreCollectiblesText() {
  scoreCollectiblesText->SetText("Score: " + culture::FormatDouble(score) + "\n<sprite=0> " +
                                 culture::FormatDouble(collectiblesPickedUp));
}

// Reads the best score back from the record, so the new score must be submitted first or the panel
// would show the old best.
void GameController::UpdateEndText(bool newHighScore) {
  const double best = dataControllerScript->GetHighScore();
  finalScoreText->SetText("Final Score: " + culture::FormatDouble(score));
  bestScoreText->SetText("Best Score: " + culture::FormatDouble(best));
  highScoreImage->SetActive(newHighScore);
  placeholderHighScoreImage->SetActive(newHighScore);
  if (newHighScore) {
    // Stops before starting the purr; in the other order the stop could cut the purr off.
    soundController->StopSFX();
    soundController->PlayPurr();
  }
  endCollectiblesText->SetText("<sprite=0> + " + culture::FormatDouble(collectiblesPickedUp));
}

// Leaves gameOver, score, treats and play time untouched, so GameResumePostAd can carry on with
// the same run.
void GameController::GamePausePreAd() {
  gameActive = false;
  scoreCollectiblesTextObj->SetActive(false);
  menuButton->SetActive(false);
  const double best = dataControllerScript->GetHighScore();
  adPanelScoreText->SetText("Current Score: " + culture::FormatDouble(score));
  adPanelHighScoreText->SetText("High Score: " + culture::FormatDouble(best));
  adPanelCollectiblesText->SetText("<sprite=0> " + culture::FormatDouble(collectiblesPickedUp));
}

void GameController::GameResumePostAd() {
  gameActive = true;
  scoreCollectiblesTextObj->SetActive(true);
  menuButton->SetActive(true);
  spawnObstacleScript->ReSpawn();
  spawnCollectibleScript->ReSpawnCollectibles();
}

// Adds the run's whole play time without resetting it, so it must be called once per run.
void GameController::RecordPlayTime() {
  dataControllerScript->AddToPlayTime(playTime);
  if (dataControllerScript->GetReviewWindowShown() != engine::DateTime(1950, 1, 1)) {
    dataControllerScript->AddToReviewPlayTime(playTime);
  }
}

void GameController::GameEnd() {
  // The record's writes go to the store (and on to disk) at the end of the
  // frame, off the physics step that usually ends the run.
  dataControllerScript->StoreAtEndOfFrame();
  RecordPlayTime();
  // Comes after RecordPlayTime so that the total compared with adTimeout takes in this run.
  if (dataControllerScript->GetPlayTime() < dataControllerScript->adTimeout) rateGameNotifierScript->CheckNotification();
  // The task is started on the ad component, not on this controller, so it belongs to the data
  // object.
  if (normalVideoAdScript) normalVideoAdScript->StartTask(normalVideoAdScript->ShowAdWhenReady());
  gameOver = true;
  gameActive = false;
  scoreCollectiblesTextObj->SetActive(false);
  // Must precede UpdateEndText, which needs both this result and the updated best score.
  const bool newHighScore = dataControllerScript->SubmitNewScore(score);
  StartTask(hsUploader->PostScores(score));
  UpdateEndText(newHighScore);
  dataControllerScript->AddTotalCollectibles(collectiblesPickedUp);
  endPanel->SetActive(true);
  menuButton->SetActive(false);
}

// Ends a run when the player leaves the scene, so it skips the end panel and the rating check. Use
// it instead of GameEnd, not after it: play time and treats would be added twice.
void GameController::GameEndChangeScene() {
  RecordPlayTime();
  if (normalVideoAdScript) normalVideoAdScript->StartTask(normalVideoAdScript->ShowAdWhenReady());
  gameOver = true;
  gameActive = false;
  (void)dataControllerScript->SubmitNewScore(score);
  // Dies with the scene the caller is leaving, unless it ends first.
  StartTask(hsUploader->PostScores(score));
  // Added before the flush below, so the treats go to disk with the rest.
  dataControllerScript->AddTotalCollectibles(collectiblesPickedUp);
  // On its way to disk now, off the frame (the store's writer thread).
  if (Engine().store) Engine().store->FlushIfChanged();
}

void GameController::RestartGame() { Engine().scenes->LoadScene(GetScene().name()); }

void GameController::CallResubmitBothScores() { StartTask(ResubmitBothScores(score)); }

// Uploads one after the other, best first. A best of 900 and a run of 300 post 900, then 300; a
// run of 900 that set the best posts once; a best of 0 is not posted.
engine::Task GameController::ResubmitBothScores(double newScore) {
  const double highScore = dataControllerScript->GetHighScore();
  if (highScore > 0) co_await hsUploader->PostScores(highScore);
  // A run that set the high score is uploaded once.
  if (highScore != newScore) co_await hsUploader->PostScores(newScore);
}

void GameController::CallResubmitNewScore() { StartTask(ResubmitNewScore(score)); }

// Shares the single-score task, here fed with the recorded best, and posts it even when it is 0.
void GameController::CallResubmitNewHighScore() { StartTask(ResubmitNewScore(dataControllerScript->GetHighScore())); }

engine::Task GameController::ResubmitNewScore(double newScore) { co_await hsUploader->PostScores(newScore); }

void GameController::LoadCustomization() {
  customizationSpriteChangerScript->ChangeHat();
  customizationSpriteChangerScript->ChangeNeckwear();
}

}  // namespace game
