// DataImport: brings an exported backup onto this device. The player enters
// the username and the download code of an export (DataBackup_Manual); the
// confirmation window asks first (CheckImport), then the import sends both
// with the current username to importBackup.php and, on a "1" reply,
// overwrites the progress with the backup: username, terms agreement, high
// score, fish treats, the about-panel reward and the 20 unlocked items. The
// outfit worn is reset to nothing, the shop and the fish-treat counter are
// rebuilt, and the record is on disk before the success text shows.
//
// The whole reply is checked before the first value is applied: a reply that
// is short or holds a value that does not read changes nothing and is told
// as a download error, so an import never stops part-way.
//
// Sits on the main menu's player-data object, beside DataController,
// CheckInternetConnection, HighScoreDownloader, LoadUIElements,
// CustomizeMenusController and ValidateCode, and finds them there.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "protocol/TextForms.h"

namespace engine {
class Label;
class SceneObject;
class TextInput;
}  // namespace engine

namespace game {

class CheckInternetConnection;
class CustomizeMenusController;
class DataController;
class HighScoreDownloader;
class LoadUIElements;
class ValidateCode;

// A successful import reply, read and checked as a whole.
struct ImportReply {
  std::string userName;
  int termsAgree = -1;
  std::string highScore;  // number text, as the server sent it
  std::string totalCollectibles;
  bool aboutReward = false;
  std::array<bool, protocol::kUnlockFields.size()> unlocked{};  // in kUnlockFields order
  // The account's key on the line after the 26: the importing device acts
  // for the account from then on. "" when the line is missing or is no key
  // (an account made before keys were issued).
  std::string accountKey;

  // The reply's lines (line 0 is the "1" of success); nullopt when there are
  // fewer than 26, the username is not letters and digits, the terms value is
  // not an integer, or the high score or the fish treats are not numbers.
  static std::optional<ImportReply> Read(const std::vector<std::string>& lines);
};

class DataImport : public engine::Component {
 public:
  DataImport();

  engine::SceneObject* importOkayButton = nullptr;         // dismisses a failure
  engine::SceneObject* importSuccessOkayButton = nullptr;  // dismisses a success
  engine::Label* importResultHeader = nullptr;
  engine::Label* importResultText = nullptr;
  engine::Label* confirmImportDetails = nullptr;  // the question asked before an import
  engine::TextInput* usernameInputField = nullptr;
  engine::TextInput* codeInputField = nullptr;
  DataController* dataControllerScript = nullptr;
  CheckInternetConnection* internetCheck = nullptr;
  HighScoreDownloader* highScoreDownloaderScript = nullptr;
  CustomizeMenusController* customizeMenusScript = nullptr;
  LoadUIElements* loadUIElementsScript = nullptr;
  std::string secretKey;  // signs importBackup.php; a secret: never log or show it
  std::string enteredUserName;  // captured by CheckImport
  std::string enteredCode;      // captured by CheckImport
  ValidateCode* validateCodeScript = nullptr;

  static constexpr const char* kNoUserNameQuestion =
      "You currently do not have a username set. Your username will be set to the username you entered, and your "
      "save file will be overwritten with the backup file on the server. Continue?";
  static constexpr const char* kSameUserNameQuestion =
      "The username you inputted matches your current username. Your save file will be overwritten with the backup "
      "file on the server. Continue?";
  static constexpr const char* kOtherUserNameQuestion =
      "The username you inputted does not match your current username. Your username will be changed to the "
      "username you are importing from, your save file will be overwritten with the backup file on the server, and "
      "your high scores will be merged. Continue?";

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  // The button that asks for confirmation: captures both inputs as typed
  // and puts the question into confirmImportDetails.
  void CheckImport();
  // The confirming button: hides both result buttons and starts Import with
  // the values the last CheckImport captured.
  void RunImport();
  engine::Task Import();

  // False exactly for "0".
  static bool StringToBool(const std::string& stringToConvert);

 private:
  void Finish(const std::string& header, const std::string& body, engine::SceneObject* button);
  void Apply(const ImportReply& reply);
};

}  // namespace game
