// Ping: one echo to an IPv4 or IPv6 literal, polled, never blocking.
//
// Mechanisms, the first that the system allows (probed once per address
// family, see MechanismFor):
//   kIcmpDatagram  an unprivileged ICMP datagram socket (Linux allows it to
//                  the groups in net.ipv4.ping_group_range);
//   kIcmpRaw       a raw ICMP socket (root, or CAP_NET_RAW);
//   kTcpConnect    a TCP connection attempt to the address's HTTPS port,
//                  where a refusal counts as an answer too: the host is
//                  there, it only does not serve that port. A desktop
//                  without ICMP rights still learns whether a host answers.
//
// The round-trip time is reported in whole milliseconds and is at least 1
// for any reply: a loopback or LAN reply faster than a millisecond is an
// answer, and 0 or less means that none came.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/Network.h"

namespace engine::net {

struct PingOptions {
  std::uint16_t tcpPort = 443;  // the fallback's port
  // A real echo that stays unanswered this long is given up as lost. Longer
  // than any caller's own time limit, so callers see a silent loss as their
  // timeout; refusals and unreachable networks end at once.
  double giveUpSeconds = 10.0;
  // Set to choose a mechanism instead of probing (tests of each path).
  std::optional<PingMechanism> mechanism;
};

class Ping {
 public:
  explicit Ping(std::string address, PingOptions options = {});
  ~Ping();
  Ping(const Ping&) = delete;
  Ping& operator=(const Ping&) = delete;

  // Reads a reply that came, or gives up once the time is over.
  void Poll();
  bool isDone() const { return done_; }
  // Round-trip milliseconds: at least 1 for a reply, -1 while running or when none came.
  int time() const { return timeMs_; }
  // Why no reply came (empty while running or after a reply).
  const std::string& failure() const { return failure_; }
  PingMechanism mechanism() const { return mechanism_; }
  PingResult result() const { return timeMs_ > 0 ? PingResult::Ok(timeMs_) : PingResult::Error(failure_); }

  // What pings to addresses of this family use here; "" or a non-literal
  // gives the IPv4 answer.
  static PingMechanism MechanismFor(std::string_view address);

 private:
  bool StartIcmp(bool raw);
  bool StartTcp();
  void PollIcmp();
  void PollTcp();
  void Answered();
  void Lost(std::string why);

  std::string address_;
  PingOptions options_;
  sockaddr_storage target_{};
  socklen_t targetLength_ = 0;
  bool v6_ = false;
  int fd_ = -1;
  std::uint16_t id_ = 0;
  std::uint16_t sequence_ = 0;
  PingMechanism mechanism_ = PingMechanism::kTcpConnect;
  std::chrono::steady_clock::time_point sent_;
  bool done_ = false;
  int timeMs_ = -1;
  std::string failure_;
};

}  // namespace engine::net
