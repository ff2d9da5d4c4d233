// CheckInternetConnection: the reachability check every online feature runs
// before it sends anything. A two-step check pings the internet probe
// address (DataController.googleIP) and, only when that answered, the score
// server (DataController.velmoraIP); the outcome is two flags, and the
// verbose variants also write progress and failure texts into a label.
//
// Callers await one check and read the flags right after it:
//
//   co_await internetCheck->PingInternet();
//   if (!internetCheck->GetVelmoraSuccess()) { ...googleSuccess tells why... }
//
// Checks may overlap on one component (the main menu's status and version
// checks, the leaderboard's two chains). Each two-step check keeps its own
// flags while it runs and publishes them to googleSuccess and velmoraSuccess
// as it ends, in the same step in which its caller resumes, so every caller
// reads the flags of its own check whatever the others are doing. A
// one-address ping started on its own publishes its flags the same way.
//
// Timing runs on the game clock: a ping is tested at once and then every 0.1
// seconds until it finished or waitTime passed, all of it paused while the
// time scale is 0. A ping that ran out of time is abandoned.
//
// The tasks are coroutines of this component awaited inside the caller's
// task: they end with the caller's task (and its scene), and the caller's
// scene must hold this component while it waits.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Label;
}

namespace game {

class DataController;

class CheckInternetConnection : public engine::Component {
 public:
  bool googleSuccess = false;   // the internet probe answered (in the check that ended last)
  bool velmoraSuccess = false;  // the score server answered (in the check that ended last)
  DataController* dataControllerScript = nullptr;  // on the same object; the two addresses
  float waitTime = 5;           // seconds of game time one ping may take

  static constexpr const char* kCheckingText = "Checking internet connection...";
  static constexpr const char* kProbeOkText = "Check successful. Checking server connection...";
  static constexpr const char* kConnectedText = "Connection successful.";
  static constexpr const char* kOtherFailedText = "Error connecting to the internet.";
  static constexpr const char* kProbeLostText =
      "No internet connection. To upload and view high scores, please check your internet connection settings "
      "and try again.";
  static constexpr const char* kProbeTimeoutText =
      "Internet connection timeout. To upload and view high scores, please check your internet connection "
      "settings and try again.";
  static constexpr const char* kServerLostPrefix =
      "Can't connect to high scores server. If problem persists, please contact us at ";
  static constexpr const char* kServerTimeoutPrefix =
      "Can't connect to high scores server (timeout). If problem persists, please contact us at ";
  static constexpr const char* kAltProbeFailedText =
      "No internet connection.\nTo upload and view high scores,\nplease check your internet connection settings "
      "and try again.";
  static constexpr const char* kAltServerFailedPrefix =
      "Can't connect to high scores server.\nIf problem persists, please contact us at\n";

  void Awake() override;

  bool GetGoogleSuccess() const { return googleSuccess; }
  bool GetVelmoraSuccess() const { return velmoraSuccess; }

  // Two-step checks.
  engine::Task PingInternet(engine::Label* internetResults);              // StartPingVerbose texts
  engine::Task PingInternetLeaderboards(engine::Label* internetResults);  // StartPingVerboseAlt texts
  engine::Task PingInternet();                                            // silent
  engine::Task RunCreateUserNamePing();                                   // silent, the same as PingInternet()

  // One-address pings.
  engine::Task StartPingVerbose(std::string ip, engine::Label* internetResults);
  engine::Task StartPingVerboseAlt(std::string ip, engine::Label* internetResults);
  engine::Task StartPingBasic(std::string ip);

 private:
  enum class Texts { kVerbose, kVerboseAlt, kNone };
  struct Flags {
    bool googleSuccess = false;
    bool velmoraSuccess = false;
  };
  engine::Task TwoStep(Texts texts, engine::Ref<engine::Label> label);
  engine::Task OnePing(std::string ip, Texts texts, engine::Ref<engine::Label> label, Flags& flags);
  void Publish(const Flags& flags);
  std::string ProbeAddress() const;
  std::string ServerAddress() const;
};

}  // namespace game
