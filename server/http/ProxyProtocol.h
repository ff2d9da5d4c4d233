// The PROXY protocol header (versions 1 and 2) that a TCP load balancer
// (HAProxy "send-proxy-v2", nginx stream "proxy_protocol on") puts before
// the TLS bytes of each connection, so that an instance behind it learns
// the player's address: the rate limit and the treat codes redeemed by
// address need it. Only connections from configured proxies may send one;
// the listener refuses the others (a client could claim any address).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct ProxyHeader {
  enum class Status { kIncomplete, kInvalid, kComplete };
  Status status = Status::kIncomplete;
  std::size_t length = 0;  // bytes of the header when complete
  // The client's address; none for a LOCAL (health check) or UNKNOWN
  // connection, which keeps the proxy's own address.
  std::optional<std::string> client;
};

// Parses the header at the start of `data` (the bytes received so far).
ProxyHeader ParseProxyHeader(std::string_view data);

// The most bytes a header may take before it is refused.
inline constexpr std::size_t kMaxProxyHeader = 16 + 536;

}  // namespace server
