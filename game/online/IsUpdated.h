// IsUpdated: the version check of every visit to the main menu. It asks the
// score server for the game's current version number, compares it with the
// version this game was built as, and stores the result as the record's
// is-updated flag, which most online features test before they send
// anything. An outdated game shows the update notifier window, at most once
// every three whole days.
//
// Versions are compared as decimal numbers (1.9 is above 1.10, read as
// 1.1); a text that is not one decimal number (1.2.3, "error") counts as 0,
// and 0 on either side never makes the game outdated. Every check that gets
// no usable version stores true, so a false flag lasts only until the next
// check that cannot say otherwise. Failures are silent.
//
// It sits on the object that carries DataController and
// CheckInternetConnection; LoadUIElements starts CheckUpdated.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CheckInternetConnection;
class DataController;

class IsUpdated : public engine::Component {
 public:
  engine::SceneObject* updateNotifierWindow = nullptr;  // only ever shown here
  CheckInternetConnection* internetCheck = nullptr;      // on the same object
  DataController* dataControllerScript = nullptr;        // on the same object
  bool isUpdated = true;  // working result of the running check

  // What the last version request found of the score server program: the
  // pings reach its host, only this request reaches the program.
  enum class ServerReply {
    kPending,    // a check is running (or none ran yet)
    kNotSent,    // the reachability check stopped it
    kAnswered,   // an HTTP answer came, whatever it said
    kNoAnswer,   // no HTTP answer at all (refused, time limit, certificate)
  };
  ServerReply serverReply = ServerReply::kPending;
  // The version this game was built as (a build setting); a scene or test
  // may set another.
  std::string gameVersion;

  // Whole days between two showings of the notifier.
  static constexpr long long kDaysBetweenNotices = 3;

  IsUpdated();
  void Awake() override;

  // Runs IsAppUpdated, then shows the notifier when the game is outdated and
  // it has not been shown for three whole days.
  engine::Task CheckUpdated();
  // Asks the server and stores the is-updated flag.
  engine::Task IsAppUpdated();
  // The notifier's store button: opens the game's store page.
  void OpenGamePlayStore();

  // A version text as a decimal number in the device's number format
  // (invariant: "." decimal point, "," group separators, white space around
  // and a sign allowed); 0 when it is not one.
  static float ParseVersion(std::string_view text);
  // Whether a game of `gameVersionText` is older than `serverVersionText`.
  static bool IsOlder(std::string_view gameVersionText, std::string_view serverVersionText);
};

}  // namespace game
