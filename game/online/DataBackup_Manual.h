// DataBackup_Manual: the player's export. The export button sends the backup
// record to manualbackups.php and the result panel tells the outcome; on
// success the server's answer is the 12-character download code, which the
// player enters with the username on another device to import the progress.
// The game shows the code and keeps no copy of it.
//
// Sits on the object that carries DataController, CheckInternetConnection and
// HighScoreDownloader, and finds them there; the labels and buttons of the
// result panel are the scene's.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class CheckInternetConnection;
class DataController;
class HighScoreDownloader;

class DataBackup_Manual : public engine::Component {
 public:
  DataBackup_Manual();

  engine::Label* resultHeader = nullptr;
  engine::Label* resultText = nullptr;
  engine::SceneObject* okayButton = nullptr;         // dismisses a failure
  engine::SceneObject* successOkayButton = nullptr;  // dismisses a success
  DataController* dataControllerScript = nullptr;
  HighScoreDownloader* highScoreDownloaderScript = nullptr;
  CheckInternetConnection* internetCheck = nullptr;
  std::string secretKey;  // signs manualbackups.php; a secret: never log or show it

  // Heard with the download code when an export succeeds, after the result
  // texts are set (the panel's large, copyable display of the code).
  engine::UiEvent<const std::string&> onDownloadCode;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  // The export button: hides both buttons and starts ManualDataBackup.
  void RunManualDataBackup();
  engine::Task ManualDataBackup();

  // "1" for true, "0" for false: the flags of the backup record.
  static std::string BoolToString(bool boolToConvert);

 private:
  void Finish(const std::string& header, const std::string& body, engine::SceneObject* button);
};

}  // namespace game
