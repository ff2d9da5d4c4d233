// DataBackup_Automatic: the silent backup of the player's progress. Each
// start of the scene that holds it (the main menu) sends the backup record to
// automaticBackups.php when the player has a username, the score server
// answers the reachability check and the last successful automatic backup is
// at least 14 whole days old. Only a "1" answer records the date; every other
// outcome is silent and leaves the date, so the next visit tries again. The
// is-updated flag is not looked at.
//
// Sits on the object that carries DataController, CheckInternetConnection and
// HighScoreDownloader, and finds them there.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

class CheckInternetConnection;
class DataController;
class HighScoreDownloader;

class DataBackup_Automatic : public engine::Component {
 public:
  DataBackup_Automatic();

  CheckInternetConnection* internetCheck = nullptr;
  DataController* dataControllerScript = nullptr;
  HighScoreDownloader* highScoreDownloaderScript = nullptr;
  std::string secretKey;  // signs automaticBackups.php; a secret: never log or show it

  // Whole days a backup stays fresh.
  static constexpr long long kBackupIntervalDays = 14;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  // Starts RunBackup.
  void Start() override;

  engine::Task RunBackup();

  // "1" for true, "0" for false: the flags of the backup record.
  static std::string BoolToString(bool boolToConvert);
};

}  // namespace game
