// DataImport_CollectiblesCode: treat codes. The player enters a code; the
// score server (importCollectibles.php) answers with a number of fish treats,
// which is added to the player's balance and told with the fish-treat icon.
// The server decides whether a code is valid and not yet used; the device
// keeps no record of codes. A grant is on disk before the success text shows
// (the server will not grant it again).
//
// Sits on the main menu's player-data object, beside DataController,
// CheckInternetConnection, HighScoreDownloader, LoadUIElements and
// ValidateCode, and finds them there.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
class SceneObject;
class TextInput;
}  // namespace engine

namespace game {

class CheckInternetConnection;
class DataController;
class HighScoreDownloader;
class LoadUIElements;
class ValidateCode;

class DataImport_CollectiblesCode : public engine::Component {
 public:
  DataImport_CollectiblesCode();

  engine::SceneObject* downloadOkayButton = nullptr;         // dismisses a failure
  engine::SceneObject* downloadSuccessOkayButton = nullptr;  // dismisses a success
  engine::Label* resultHeader = nullptr;
  engine::Label* resultText = nullptr;
  engine::TextInput* codeInputField = nullptr;
  DataController* dataControllerScript = nullptr;
  CheckInternetConnection* internetCheck = nullptr;
  HighScoreDownloader* highScoreDownloaderScript = nullptr;
  LoadUIElements* loadUIElementsScript = nullptr;
  std::string secretKey;    // signs importCollectibles.php; a secret: never log or show it
  std::string enteredCode;  // read when a redemption starts
  ValidateCode* validateCodeScript = nullptr;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  // The redeem button: hides both result buttons and starts DownloadCollectibles.
  void RunDownloadCollectibles();
  engine::Task DownloadCollectibles();

 private:
  void Finish(const std::string& header, const std::string& body, engine::SceneObject* button);
};

}  // namespace game
