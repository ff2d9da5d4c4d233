// GameController: owns one run of "MainScene": the four run flags, the score,
// the treats picked up, the run's play time, the scroll speeds, the heads-up
// label and the two result panels. Every other component of the run reads the
// flags and speeds from the live controller (`instance`) and reports into it.
//
// Run states (gameActive, gameOver, menuOpen, adPanelShowing):
//   waiting for the first touch  F F F F
//   running                      T F F F
//   menu open                    - F T F   (the game clock is stopped)
//   continuation offer           F F F T
//   continuation video           F F F F
//   over                         F T F F   (adPanelShowing T when the offer timed out)
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class AdsPlacement;
class CustomizationSpriteChanger;
class DataController;
class HighScoreUploader;
class RateGameNotifier;
class SFXController;
class SpawnCollectible;
class SpawnObstacle;

class GameController : public engine::Component {
 public:
  // The live run controller of the loaded scene (null between scenes).
  static engine::Ref<GameController> instance;

  // Scene wiring.
  engine::SceneObject* startText = nullptr;
  engine::SceneObject* endPanel = nullptr;
  engine::SceneObject* menuButton = nullptr;
  engine::SceneObject* highScoreImage = nullptr;
  engine::SceneObject* placeholderHighScoreImage = nullptr;
  engine::SceneObject* scoreCollectiblesTextObj = nullptr;
  engine::SceneObject* endCollectiblesTextObj = nullptr;
  engine::SceneObject* finalScoreTextObj = nullptr;
  engine::SceneObject* bestScoreTextObj = nullptr;
  engine::SceneObject* dataControllerObj = nullptr;
  engine::Label* adPanelScoreText = nullptr;
  engine::Label* adPanelHighScoreText = nullptr;
  engine::Label* adPanelCollectiblesText = nullptr;

  // World units per second; negative is leftwards. Constant for the whole run.
  float scrollingSpeed = -5.0f;
  float cloudScrollingSpeed = -3.0f;

  bool gameOver = false;
  bool gameActive = false;
  bool menuOpen = false;
  bool adPanelShowing = false;
  double score = 0;                 // whole numbers
  double collectiblesPickedUp = 0;  // a rare treat counts 10
  int scorePerSecond = 5;
  float lastUpdate = 0;             // frame-clock time of the last score tick

  DataController* dataControllerScript = nullptr;
  CustomizationSpriteChanger* customizationSpriteChangerScript = nullptr;
  engine::Label* scoreCollectiblesText = nullptr;
  engine::Label* endCollectiblesText = nullptr;
  engine::Label* finalScoreText = nullptr;
  engine::Label* bestScoreText = nullptr;
  HighScoreUploader* hsUploader = nullptr;
  SFXController* soundController = nullptr;
  AdsPlacement* normalVideoAdScript = nullptr;
  SpawnCollectible* spawnCollectibleScript = nullptr;
  SpawnObstacle* spawnObstacleScript = nullptr;
  RateGameNotifier* rateGameNotifierScript = nullptr;
  float playTime = 0;  // seconds of active play since creation or the last reset

  void Awake() override;
  // The HUD's, the end panel's and the offer's objects and labels, the
  // record, the effects, the rate prompt and the spawners; the interstitial
  // (AdsPlacement) is optional.
  void RequiredFields(engine::FieldCheck& check) const override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void StartGame();
  void AddToScore(int scoreToAdd);
  void AddToCollectiblesPickedUp();
  void AddRareToCollectiblesPickedUp();
  void UpdateScoreCollectiblesText();
  void UpdateEndText(bool newHighScore);
  double GetScore() const { return score; }
  float GetScrollingSpeed() const { return scrollingSpeed; }
  float GetCloudScrollingSpeed() const { return cloudScrollingSpeed; }
  bool GetGameOver() const { return gameOver; }
  bool GetGameActive() const { return gameActive; }
  bool GetMenuOpen() const { return menuOpen; }
  bool GetAdPanelShowing() const { return adPanelShowing; }
  // Contacts earn points and treats only while the run is in play: not before
  // the first touch, not while it is paused for the continuation offer or its
  // video (the sleeping cat's frames keep making new overlaps with whatever it
  // lies in), and not after the end.
  bool InPlay() const { return gameActive && !gameOver; }
  void SetAdPanelShowing(bool newVal) { adPanelShowing = newVal; }
  // Pauses the run and fills the continuation offer's labels.
  void GamePausePreAd();
  // Resumes after a finished continuation video; obstacles and treats respawn.
  void GameResumePostAd();
  // Ends the run and shows the end panel. Callers guarantee one call per run.
  void GameEnd();
  // Ends the run without any panel, for leaving it.
  void GameEndChangeScene();
  void MenuOpened() { menuOpen = true; }
  void MenuClosed() { menuOpen = false; }
  // Reloads the current scene by name: a fresh run.
  void RestartGame();
  void ResetPlayTime() { playTime = 0; }
  void LoadCustomization();

  // Re-submission, for the end panel's buttons. Each upload runs its own
  // reachability check and then its own (not awaited) rank request.
  // Uploads the stored high score (when above 0), then the run's score
  // unless it is that same value.
  void CallResubmitBothScores();
  engine::Task ResubmitBothScores(double newScore);
  // Uploads the run's score again.
  void CallResubmitNewScore();
  // Uploads the stored high score again.
  void CallResubmitNewHighScore();
  engine::Task ResubmitNewScore(double newScore);

 private:
  // The end-of-run steps shared by GameEnd and GameEndChangeScene.
  void RecordPlayTime();
};

}  // namespace game
