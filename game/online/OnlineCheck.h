// OnlineCheck: the maintainer's and support's `--check-online`. With the
// build's settings it runs the two-step reachability check (probe, then
// server), sends one pinned request to the version endpoint whatever the
// pings found (ICMP may be filtered where HTTPS passes), and prints one JSON
// line of what happened. Exit code 0 when everything answered and the pin
// matched, 3 otherwise.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace engine::net {
class Network;
}

namespace game {

struct OnlineCheckSettings {
  std::string probeAddress;
  std::string serverAddress;
  std::string versionUrl;
  std::string pinnedKey;
  double timeoutSeconds = 5.0;  // each ping, and the request's connect and low-speed limits
};

// The build's addresses, version URL and pinned key.
OnlineCheckSettings BuildOnlineCheckSettings(double timeoutSeconds);

// Runs the check on the system's network and ping.
int RunOnlineCheck(const OnlineCheckSettings& settings, std::ostream& out);

// The SHA-256 of a key given as the hexadecimal DER RSAPublicKey the game
// pins, as colon-separated upper-case pairs ("6B:72:..."); "" when the text
// is not hexadecimal.
std::string KeyFingerprint(std::string_view hexKey);

inline constexpr int kOnlineCheckFailed = 3;

}  // namespace game
