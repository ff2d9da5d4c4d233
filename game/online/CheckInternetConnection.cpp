/*
 * Checks reachability with one or two pings and turns the outcome into flags and label texts. The
 * two-step calls differ only in the texts and label they hand to TwoStep, which runs OnePing for
 * the probe and then, if that answered, for the server; the StartPing calls run OnePing once.
 * OnePing fills a Flags object that belongs to its caller's coroutine and publishes it to the
 * component's fields.
 */
#include "game/online/CheckInternetConnection.h"

#include "engine/core/EngineContext.h"
#include "engine/net/Network.h"
#include "engine/ui/Label.h"
#include "game/Config.h"
#include "game/data/DataController.h"

namespace game {

namespace {
void Write(const engine::Ref<engine::Label>& label, std::string text) {
  // The label is looked up at each write, since it may be gone after a wait; a null one is
  // skipped.
  if (engine::Label* l = label.get()) l->SetText(std::move(text));
}

std::string WithSupportAddress(const char* prefix) { return std::string(prefix) + config::kSupportEmail + "."; }
}  // namespace

void CheckInternetConnection::Awake() { dataControllerScript = Get<DataController>(); }

std::string CheckInternetConnection::ProbeAddress() const {
  return dataControllerScript ? dataControllerScript->googleIP : std::string();
}

std::string CheckInternetConnection::ServerAddress() const {
  return dataControllerScript ? dataControllerScript->velmoraIP : std::string();
}

void CheckInternetConnection::Publish(const Flags& flags) {
  googleSuccess = flags.googleSuccess;
  velmoraSuccess = flags.velmoraSuccess;
}

engine::Task CheckInternetConnection::PingInternet(engine::Label* internetResults) {
  return TwoStep(Texts::kVerbose, internetResults);
}

engine::Task CheckInternetConnection::PingInternetLeaderboards(engine::Label* internetResults) {
  return TwoStep(Texts::kVerboseAlt, internetResults);
}

engine::Task CheckInternetConnection::PingInternet() { return TwoStep(Texts::kNone, nullptr); }

engine::Task CheckInternetConnection::RunCreateUserNamePing() { return TwoStep(Texts::kNone, nullptr); }

engine::Task CheckInternetConnection::StartPingVerbose(std::string ip, engine::Label* internetResults) {
  // Lives in this coroutine's frame, which stays alive while OnePing holds a reference to it.
  Flags flags;
  co_await OnePing(std::move(ip), Texts::kVerbose, internetResults, flags);
}

engine::Task CheckInternetConnection::StartPingVerboseAlt(std::string ip, engine::Label* internetResults) {
  Flags flags;
  co_await OnePing(std::move(ip), Texts::kVerboseAlt, internetResults, flags);
}

engine::Task CheckInternetConnection::StartPingBasic(std::string ip) {
  Flags flags;
  co_await OnePing(std::move(ip), Texts::kNone, nullptr, flags);
}

engine::Task CheckInternetConnection::TwoStep(Texts texts, engine::Ref<engine::Label> label) {
  Flags flags;  // this check's own result, whatever else runs on the component
  co_await OnePing(ProbeAddress(), texts, label, flags);
  // Both pings share one Flags object. With two different addresses it ends as false/false when
  // the probe fails, true/false when only the probe answers and true/true when both do.
  if (flags.googleSuccess) co_await OnePing(ServerAddress(), texts, label, flags);
  Publish(flags);
}

engine::Task CheckInternetConnection::OnePing(std::string ip, Texts texts, engine::Ref<engine::Label> label,
                                              Flags& flags) {
  // Clears what an earlier ping left, so the second step of a check starts with googleSuccess
  // false and has to set it again below.
  flags = Flags{};
  if (texts != Texts::kNone) Write(label, kCheckingText);
  const std::string probe = ProbeAddress();
  const std::string server = ServerAddress();
  engine::net::Network* network = Engine().network;
  std::optional<engine::Pending<engine::net::PingResult>> ping;
  if (network) ping.emplace(network->Ping(ip));  // without a network the ping never finishes
  const double start = GetTime().time();
  // Readiness is tested before the clock, so a finished ping ends the loop without another wait.
  // With waitTime 5 and a start at 12.0, an unanswered ping is given up at the first test at 17.0
  // or later.
  while (!(ping && ping->ready()) && GetTime().time() < start + static_cast<double>(waitTime)) {
    co_await engine::Seconds(0.1f);
  }
  // A server ping only runs after the probe answered: its flag stays set
  // whatever the server does.
  if (ip == server) flags.googleSuccess = true;
  // The loop ends for either reason, so readiness is asked again. A ping that finished with 0 ms
  // reads as lost; one that did not finish in time, or had no network, reads as a timeout.
  const bool finished = ping && ping->ready();
  // 0 ms or less is no reply (the platform ping reports a real one as >= 1).
  if (finished && engine::net::RoundTripMs(ping->value()) >= 1) {
    if (ip == probe) {
      if (texts != Texts::kNone) Write(label, kProbeOkText);
      flags.googleSuccess = true;
    } else {
      // An address that is neither probe nor server gets this text too, but sets no flag.
      if (texts != Texts::kNone) Write(label, kConnectedText);
      if (ip == server) flags.velmoraSuccess = true;
    }
  } else if (texts == Texts::kVerbose) {
    if (ip == probe) {
      Write(label, finished ? kProbeLostText : kProbeTimeoutText);
    } else if (ip == server) {
      Write(label, WithSupportAddress(finished ? kServerLostPrefix : kServerTimeoutPrefix));
    } else {
      Write(label, kOtherFailedText);
    }
  } else if (texts == Texts::kVerboseAlt) {
    // The leaderboard column is narrow; a lost echo and a timeout read alike.
    if (ip == probe) {
      Write(label, kAltProbeFailedText);
    } else if (ip == server) {
      Write(label, WithSupportAddress(kAltServerFailedPrefix));
    }
  }
  Publish(flags);
}

}  // namespace game
