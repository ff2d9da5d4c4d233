// CreateUserName: creates or changes the player's score-server username.
// The typed name is checked on the device (presence, 6 to 20 letters and
// digits, the profanity filter) and then registered by the server through
// usersList.php; only a name the server accepts is stored. Every outcome
// ends on the results window: a header, a body and one of three buttons.
//
// The reachability check comes first: until the pings have ended nothing is
// checked and the window shows only "Loading...". The server is the
// authority on uniqueness, on the 7-day change interval and on bans.
//
// It sits on the object that carries DataController, CheckInternetConnection
// and HighScoreDownloader; its public operations are bound to the username
// panel's buttons.
#pragma once

#include <array>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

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

class CreateUserName : public engine::Component {
 public:
  CreateUserName();

  // Scene wiring: the username panel and its results window.
  engine::TextInput* userNameInputText = nullptr;
  engine::Label* alertHeader = nullptr;
  engine::Label* alertBody = nullptr;
  engine::Label* usernamePanelHeaderText = nullptr;
  engine::Label* usernamePanelSubHeaderText = nullptr;
  engine::SceneObject* okayButton = nullptr;               // after every failure
  engine::SceneObject* successOkayButton = nullptr;        // after a successful creation
  engine::SceneObject* changeSuccessOkayButton = nullptr;  // after a successful change
  std::regex RgxUrl;  // any character other than a lower-case ASCII letter or a digit
  std::vector<std::string> profanityList;  // 170 words, filled before the first frame
  HighScoreDownloader* hsDownloader = nullptr;
  DataController* dataController = nullptr;
  std::string secretKey;  // signs usersList.php
  CheckInternetConnection* internetCheck = nullptr;

  // Outcomes (return codes); any other value is an unknown answer.
  static constexpr int kAccepted = 1;
  static constexpr int kBlank = 2;
  static constexpr int kInvalid = 3;
  static constexpr int kProfanity = 4;
  static constexpr int kTaken = 5;
  static constexpr int kExchangeFailed = 6;
  static constexpr int kNoInternet = 7;
  static constexpr int kServerUnreachable = 8;
  static constexpr int kTooSoon = 9;
  static constexpr int kOutdated = 10;
  static constexpr int kBanned = 11;
  static constexpr int kForbidden = 12;
  static constexpr int kDatabase = 13;
  static constexpr int kUnknown = -1;

  static constexpr std::size_t kProfanityCount = 170;
  static const std::array<std::string_view, kProfanityCount> kProfanityWords;

  static constexpr const char* kCreateTitle = "Create Username";
  static constexpr const char* kCreateSubTitle = "(To upload high scores)";
  static constexpr const char* kChangeTitle = "Change Username";
  static constexpr const char* kChangeSubTitle =
      "(Your previously uploaded scores will be updated to match your new username)";
  static constexpr const char* kLoadingHeader = "Loading...";
  static constexpr const char* kLoadingBody = "Please wait.";

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  void Start() override;

  void CreateUserButton();  // the panel's texts for creating a name
  void ChangeUserButton();  // the panel's texts for changing it
  void RunValidateCreateUserName();
  void RunValidateChangeUserName();
  engine::Task ValidateCreateChangeUserName(bool changeUserName);
  // The local check: 1 passes; 2 empty; 3 wrong length or a character other
  // than letters and digits; 4 a word of the profanity filter.
  int ValidateNewUserName(const std::string& enteredName) const;
  // Whether any word of profanityList occurs anywhere in the text (exact
  // characters, no word boundaries).
  bool CheckForProfanity(const std::string& stringToCheck) const;
  void InitializeProfanityArray();
  void UpdateResultsWindow(int returnCode, bool changeUserName);

  // The results window's header and body for a return code.
  struct Texts {
    std::string header;
    std::string body;
  };
  static Texts ResultTexts(int returnCode);

 private:
  void RunValidate(bool changeUserName);
};

}  // namespace game
