// DataController: owns the player record of its scene and is the only way to
// change it. On creation (Awake) it loads the record from the preference
// store, so the record is complete before any component's first frame; every
// setter writes its own key to the store at once, so the store always holds
// the latest value of every field and the next scene rebuilds the same record.
// Also carries the game's fixed configuration (prices, ad settings, links and
// the score-server addresses), filled from the build settings.
//
// Every operation is for the main thread and only after Awake.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/DateTime.h"
#include "engine/core/Task.h"
#include "game/data/PlayerSettings.h"

namespace engine {
class PreferenceStore;
}

namespace game {

class DataController final : public engine::Component {
 public:
  DataController();
  ~DataController() override;

  // Configuration (a scene may override these after construction).
  int itemCost1 = 500;
  int itemCost2 = 1000;
  int itemCost3 = 1500;
  std::string googleIP;       // internet probe address, pinged first
  std::string playStoreURL;   // the game's page in the Android store app
  std::string appleStoreURL;  // the game's page in the iOS app store (never opened)
  float adTimeout = 180;      // seconds of play after which an interstitial is due
  int adsReward = 100;        // fish treats for a finished rewarded video
  std::string velmoraIP;      // the score server's address, pinged second
  std::string updateScoreURL;
  std::string getLeaderboardRanksURL;
  std::string highScoreURL;
  std::string leaderboardURL;
  std::string usersURL;
  std::string manualBackupURL;
  std::string importURL;
  std::string importCollectiblesURL;
  std::string automaticBackupURL;
  std::string versionURL;
  std::string submitRunURL;  // where finished runs' replays go (RunSubmitter)

  // The record. Read freely; change it only through the setters below.
  PlayerSettings playerSettings;

  void Awake() override;

  // Fills the record from the store. A missing, undecryptable or unparsable
  // entry leaves its field at the default and the load goes on.
  void LoadPlayerSettings();
  // Reloads the worn items and the 20 unlock flags.
  void LoadUnlockedItems();

  // Getters: no side effects.
  double GetHighScore() const { return playerSettings.highScore; }
  double GetTotalCollectibles() const { return playerSettings.totalCollectibles; }
  const std::string& GetHat() const { return playerSettings.playerHat; }
  const std::string& GetNeckwear() const { return playerSettings.playerNeckwear; }
  float GetMusicVolume() const { return playerSettings.musicVolume; }
  float GetSFXVolume() const { return playerSettings.sfxVolume; }
  const std::string& GetUserName() const { return playerSettings.userName; }
  const std::string& GetAccountKey() const { return playerSettings.accountKey; }
  bool GetIsUpdated() const { return playerSettings.isUpdated; }
  float GetPlayTime() const { return playerSettings.playTime; }
  bool GetAboutReward() const { return playerSettings.aboutReward; }
  float GetReviewPlayTime() const { return playerSettings.reviewPlayTime; }
  engine::DateTime GetReviewWindowShown() const { return playerSettings.reviewWindowLastShown; }
  engine::DateTime GetAutomaticBackupPerformed() const { return playerSettings.automaticBackupPerformed; }
  engine::DateTime GetUpdateWindowLastDisplay() const { return playerSettings.updateWindowLastDisplay; }
  int GetTermsAgree() const { return playerSettings.termsAgree; }
  // Any version agreed to once; -1 is never. Nothing of the player's goes to
  // the score server before.
  bool HasAgreedToTerms() const { return playerSettings.termsAgree != -1; }

  bool GetTopHatRedUnlocked() const { return playerSettings.topHatRedUnlocked; }
  bool GetTopHatPurpleUnlocked() const { return playerSettings.topHatPurpleUnlocked; }
  bool GetPartyHatPurpleBlueUnlocked() const { return playerSettings.partyHatPurpleBlueUnlocked; }
  bool GetPartyHatPinkGreenUnlocked() const { return playerSettings.partyHatPinkGreenUnlocked; }
  bool GetCapRedUnlocked() const { return playerSettings.capRedUnlocked; }
  bool GetCapBlueUnlocked() const { return playerSettings.capBlueUnlocked; }
  bool GetWitchHatUnlocked() const { return playerSettings.witchHatUnlocked; }
  bool GetPumpkinHeadUnlocked() const { return playerSettings.pumpkinHeadUnlocked; }
  bool GetSantaHatUnlocked() const { return playerSettings.santaHatUnlocked; }
  bool GetSnowmanHeadUnlocked() const { return playerSettings.snowmanHeadUnlocked; }
  bool GetCollarOrangeUnlocked() const { return playerSettings.collarOrangeUnlocked; }
  bool GetCollarGreenUnlocked() const { return playerSettings.collarGreenUnlocked; }
  bool GetBowtieWhiteUnlocked() const { return playerSettings.bowtieWhiteUnlocked; }
  bool GetBowtieRedUnlocked() const { return playerSettings.bowtieRedUnlocked; }
  bool GetFishNecklaceSilverUnlocked() const { return playerSettings.fishnecklaceSilverUnlocked; }
  bool GetFishNecklaceGoldUnlocked() const { return playerSettings.fishnecklaceGoldUnlocked; }
  bool GetCandyCornNecklaceUnlocked() const { return playerSettings.candyCornNecklaceUnlocked; }
  bool GetSpiderWebNecklaceUnlocked() const { return playerSettings.spiderWebNecklaceUnlocked; }
  bool GetChristmasLightsNecklaceUnlocked() const { return playerSettings.christmasLightsNecklaceUnlocked; }
  bool GetChristmasWreathNecklaceUnlocked() const { return playerSettings.christmasWreathNecklaceUnlocked; }

  // Setters. Each writes its own key at once. Amounts that are not finite
  // numbers are ignored (they could not be stored and read back).

  // When newScore is strictly above the high score: stores it, returns true.
  bool SubmitNewScore(double newScore);
  // Writes the current high score.
  void SaveHighScore();
  // For the import: when the text reads as a number of a server answer
  // (protocol::ParseServerNumber), stores it and sets the high score;
  // otherwise returns false and changes nothing. The stored text is the
  // value's number text ("1500" for "1500" and for " +1500").
  [[nodiscard]] bool SaveHighScore(std::string_view newHighScore);
  // For the import: the same for the fish-treat balance.
  [[nodiscard]] bool SetTotalCollectibles(std::string_view newValue);
  void AddTotalCollectibles(double collectiblesPickedUp);     // no upper limit
  void SubtractTotalCollectibles(double collectibleDecrease);  // callers check the balance first

  // Buys an item: true when it is (now) owned. An item already owned costs
  // nothing; otherwise a negative price or a price above the balance fails
  // and changes nothing, and a price equal to the balance is accepted. The
  // empty item is always owned; an unknown identifier is never sold.
  bool UnlockItem(std::string_view itemToUnlock, double collectibleDecrease);
  // For the import: sets or clears an item's unlock entry; never charges.
  void LockUnlockCollectible(std::string_view itemToUnlock, bool lockUnlockValue);

  void SaveHat(std::string_view hat);
  void SaveNeckwear(std::string_view neckwear);
  // Values outside 0..1 (both included) are ignored.
  void SaveMusicVolume(float musicVol);
  void SaveSFXVolume(float sfxVol);
  void SetUserName(std::string_view newUserName);
  // A text that is no account key is stored as "" (none).
  void SetAccountKey(std::string_view key);
  void SetAboutReward(bool newRewardVal);
  void SaveIsUpdated(bool isUpdated);
  void AddToPlayTime(float timeToAdd);
  void ResetPlayTime();
  void AddToReviewPlayTime(float timeToAdd);
  void ClearReviewPlayTime();
  // Dates are kept to the whole second, as the store keeps them.
  void SetReviewWindowLastShown(const engine::DateTime& whenShown);
  void SetAutomaticBackupPerformedNow();
  void SetUpdateWindowLastDisplayNow();
  void SetTermsAgree(int termsAgree);

  // Holds the writes from now to the end of the frame in memory (reads see
  // them) and stores them then, followed by the store's flush. Storing a
  // value derives a key (DESEncryption::Iterations rounds); a run's end, which
  // writes several and comes from a physics step's collision, calls this so
  // that the step stays short. A destroyed controller stores what it holds.
  void StoreAtEndOfFrame();

  void OnDestroy() override;

 private:
  engine::Task StoreHeldWrites();
  void StoreHeld();

  std::string Read(std::string_view key) const;
  void Write(std::string_view key, std::string_view text);
  bool Has(std::string_view key) const;

  std::string passwordKey_;  // secret: never log, show or send it
  engine::PreferenceStore* store_ = nullptr;
  std::unique_ptr<engine::PreferenceStore> fallbackStore_;  // only when the engine has none
  bool holding_ = false;
  std::vector<std::pair<std::string, std::string>> held_;  // key, plain text; in write order, keys unique
};

}  // namespace game
