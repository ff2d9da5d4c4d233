/*
 * Takes one username request from the button press to the result window. RunValidate resets the
 * window and starts a task, which pings, applies the local checks, sends the request and reduces
 * whatever happened to a single return code. ResultTexts turns that code into wording, and
 * UpdateResultsWindow shows it with the matching button. Start has to fill the word list before a
 * name is checked, because an empty list would let every word through.
 */
#include "game/online/CreateUserName.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/ui/TextInput.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/PanelText.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "protocol/AccountSig.h"
#include "protocol/UsernameWords.h"
#include "protocol/ValueForms.h"

namespace game {

using online::Show;
using online::Write;

// The element count is part of the type, so a shared word list of another length fails to compile
// here instead of drifting from kProfanityCount.
const std::array<std::string_view, CreateUserName::kProfanityCount> CreateUserName::kProfanityWords =
    protocol::kUsernameFilterWords;

// The character class is negated, so a single hit anywhere means a forbidden character. It has no
// upper-case range, so it must be run on lower-cased text: "Player1" would otherwise be refused
// for its P.
CreateUserName::CreateUserName() : RgxUrl("[^a-z0-9]"), secretKey(BuildSecret(protocol::Endpoint::kUsersList)) {}

void CreateUserName::Awake() {
  hsDownloader = Get<HighScoreDownloader>();
  dataController = Get<DataController>();
  internetCheck = Get<CheckInternetConnection>();
}

// hsDownloader and the two usernamePanel labels are not listed, so this check does not report them
// when they are unset.
void CreateUserName::RequiredFields(engine::FieldCheck& check) const {
  check.Require(userNameInputText, "userNameInputText");
  check.Require(alertHeader, "alertHeader");
  check.Require(alertBody, "alertBody");
  check.Require(okayButton, "okayButton");
  check.Require(successOkayButton, "successOkayButton");
  check.Require(changeSuccessOkayButton, "changeSuccessOkayButton");
  check.Require(dataController, "dataController");
  check.Require(internetCheck, "internetCheck");
}

void CreateUserName::Start() { InitializeProfanityArray(); }

// assign replaces the old contents, so a second call does not double the list.
void CreateUserName::InitializeProfanityArray() {
  profanityList.assign(kProfanityWords.begin(), kProfanityWords.end());
}

void CreateUserName::CreateUserButton() {
  Write(usernamePanelHeaderText, kCreateTitle);
  Write(usernamePanelSubHeaderText, kCreateSubTitle);
}

void CreateUserName::ChangeUserButton() {
  Write(usernamePanelHeaderText, kChangeTitle);
  Write(usernamePanelSubHeaderText, kChangeSubTitle);
}

void CreateUserName::RunValidateCreateUserName() { RunValidate(false); }

void CreateUserName::RunValidateChangeUserName() { RunValidate(true); }

// changeUserName decides only which success button appears at the end. The request is built the
// same way for both cases, from the entered and the stored name.
void CreateUserName::RunValidate(bool changeUserName) {
  Write(alertHeader, kLoadingHeader);
  Write(alertBody, kLoadingBody);
  // The buttons are hidden before the task starts, so one that the task shows cannot be hidden
  // again by these lines, however early the task ends.
  Show(okayButton, false);
  Show(successOkayButton, false);
  Show(changeSuccessOkayButton, false);
  StartTask(ValidateCreateChangeUserName(changeUserName));
}

int CreateUserName::ValidateNewUserName(const std::string& enteredName) const {
  // Lower-cased for the checks only: the name is sent and stored as typed.
  // Letters outside ASCII never pass the character check, so lower-casing
  // ASCII alone decides the same as the device's culture would.
  std::string lower = enteredName;
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold for bytes above 127.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Tested first so that an empty name gets its own message; the length test would otherwise
  // report it as kInvalid.
  if (enteredName.empty()) return kBlank;
  if (std::regex_search(lower, RgxUrl)) return kInvalid;
  // Only ASCII letters and digits are left after the search above, so the size in bytes equals the
  // number of characters. "Abc12" passes the search but fails here with 5.
  if (lower.size() < protocol::kUsernameMinLength || lower.size() > protocol::kUsernameMaxLength) return kInvalid;
  if (CheckForProfanity(lower)) return kProfanity;
  return kAccepted;
}

// The comparison is exact, so list entries must be lower-case letters and digits to match the text
// the validator passes in. An empty entry would match every name, since find returns 0 for it.
bool CreateUserName::CheckForProfanity(const std::string& stringToCheck) const {
  return std::any_of(profanityList.begin(), profanityList.end(), [&stringToCheck](const std::string& word) {
    return stringToCheck.find(word) != std::string::npos;
  });
}

engine::Task CreateUserName::ValidateCreateChangeUserName(bool changeUserName) {
  // Both names are copied before the first co_await, so typing in the field or a change of the
  // stored name during the pings does not alter this request.
  const std::string enteredUserName = userNameInputText ? userNameInputText->text() : std::string();
  const std::string oldUserName = dataController ? dataController->GetUserName() : std::string();
  int returnCode = kUnknown;
  if (!internetCheck || !dataController) co_return;  // reported before Start (RequiredFields)

  co_await internetCheck->RunCreateUserNamePing();
  if (!internetCheck->GetVelmoraSuccess()) {
    // If the probe answered, the fault lies with the score server; otherwise the player is told to
    // check the connection.
    returnCode = internetCheck->GetGoogleSuccess() ? kServerUnreachable : kNoInternet;
  } else if (!dataController->GetIsUpdated()) {
    returnCode = kOutdated;
  } else if (returnCode = ValidateNewUserName(enteredUserName); returnCode == kAccepted) {
    // The values go by position: the new name first, then the name stored so far.
    const std::array<std::string, 2> values = {enteredUserName, oldUserName};
    const ServerAnswer answer(co_await SendRequest(
        *this, BuildRequestUrl(*dataController, dataController->usersURL, protocol::Endpoint::kUsersList, values, secretKey)));
    // A new name's "1" comes with the account's key on the next line.
    const std::string_view trimmed = answer.trimmedBody();
    // Without a newline, find gives npos and substr takes the whole text. "1\nKEY" yields the body
    // "1" and the key line "KEY"; "-2" yields "-2" and an empty key line.
    const std::string_view body = ServerAnswer::TrimWhiteSpace(trimmed.substr(0, trimmed.find('\n')));
    const std::string_view keyLine =
        trimmed.find('\n') == std::string_view::npos ? std::string_view() : trimmed.substr(trimmed.find('\n') + 1);
    // A transport failure outranks the body here, so even a "1" is not accepted when the exchange
    // reported an error. The manual export orders these tests the other way round.
    if (answer.isTransportFailure() || body == "error") {
      returnCode = answer.isForbidden() ? kForbidden : kExchangeFailed;
    } else if (body == "-2") {
      returnCode = kTaken;
    } else if (body == "1") {
      returnCode = kAccepted;
    } else if (body == "-3") {
      returnCode = kTooSoon;
    } else if (body == "-4") {
      returnCode = kBanned;
    } else if (answer.isDatabaseFailure()) {
      returnCode = kDatabase;
    } else {
      returnCode = kUnknown;
    }
    // returnCode enters this block as kAccepted from the local check, so each branch above has to
    // assign it. A branch that did not would store a name the server had not accepted.
    if (returnCode == kAccepted) {
      dataController->SetUserName(enteredUserName);
      // A rename keeps the account and so its key.
      const std::string_view key = ServerAnswer::TrimWhiteSpace(keyLine);
      // A missing or malformed key leaves the stored key untouched; the new name is kept either
      // way.
      if (protocol::IsAccountKey(key)) dataController->SetAccountKey(key);
    }
  }
  // Failures found before the request also arrive here, having skipped the exchange.
  UpdateResultsWindow(returnCode, changeUserName);
}

CreateUserName::Texts CreateUserName::ResultTexts(int returnCode) {
  using online::WithSupportAddress;
  switch (returnCode) {
    case kAccepted: return {"Success", "Your username has successfully been updated!"};
    case kBlank: return {"Blank Username", "Please enter a username."};
    case kInvalid:
      // The limits are written out in this text, while the check uses protocol::kUsernameMinLength
      // and kUsernameMaxLength, so a change of either must be repeated here.
      return {"Invalid Username",
              "Usernames must be between 6 and 20 characters and contain only letters and numbers."};
    case kProfanity:
      return {"Offensive Username Detected",
              "Please help us keep this a friendly environment by avoiding use of profanity and other inappropriate "
              "words in your username."};
    case kTaken:
      return {"Duplicate Username", "That username is already taken. Please choose a new username and try again."};
    case kExchangeFailed:
      return {"Server Error", "There was an error uploading your username to our server. Please try again."};
    case kNoInternet:
      return {"No Internet Connection",
              "To create a username, please check your internet connection settings and try again."};
    case kServerUnreachable:
      return {"Server Error",
              WithSupportAddress("Can't connect to the high scores server. If problem persists, please contact us at ")};
    case kTooSoon:
      return {"Username Too New",
              "It's been less than 7 days since you last changed your username. Please wait before trying again."};
    case kOutdated:
      return {"Old Game Version", "This feature works best with an updated game. Please update your game first."};
    case kBanned:
      // The size tag opened in the text is closed after WithSupportAddress returns, which keeps
      // the address inside the sized passage.
      return {"Username Banned",
              WithSupportAddress("<size=30>Upload failed: Username banned for violating our Terms and Conditions. If "
                                 "you believe this is an error, please contact us at ") +
                  "</size>"};
    case kForbidden:
      return {"Connection Failure",
              WithSupportAddress("Unable to connect to server due to unusual activity. If this issue persists and you "
                                 "believe it is an error, please contact us at ")};
    case kDatabase:
      return {"Connection Failure",
              WithSupportAddress("Unable to connect to database. If this issue persists, please contact us at ")};
    // Catches kUnknown and any code without a case of its own, so a newly added code shows this
    // text until it gets one.
    default:
      return {"Unknown Error",
              "We're sorry, an unknown error occurred. Please check the username you entered and try again."};
  }
}

// Shows one button and hides none, so it relies on RunValidate having hidden all three beforehand.
void CreateUserName::UpdateResultsWindow(int returnCode, bool changeUserName) {
  Texts texts = ResultTexts(returnCode);
  Write(alertHeader, std::move(texts.header));
  Write(alertBody, std::move(texts.body));
  if (returnCode == kAccepted) {
    Show(changeUserName ? changeSuccessOkayButton : successOkayButton, true);
  } else {
    Show(okayButton, true);
  }
}

}  // namespace game
