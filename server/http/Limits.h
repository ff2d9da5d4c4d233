// Transport limits of one listener.
#pragma once

#include <chrono>
#include <cstddef>

namespace server {

struct TransportLimits {
  std::size_t maxConnections = 1024;
  // A new connection must complete its TLS handshake and first request, and
  // a started request must arrive whole, within this time (slowloris).
  std::chrono::milliseconds requestTimeout{10'000};
  // A keep-alive connection may wait this long for its next request.
  std::chrono::milliseconds idleTimeout{30'000};
  // Request line and headers together.
  std::size_t maxHeaderBytes = 8 * 1024;
};

}  // namespace server
