// Transport limits of one listener.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <vector>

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
  // Behind a TCP load balancer: a connection from one of these addresses
  // starts with a PROXY protocol header that names the player's address;
  // a connection from any other address is closed at once. Empty: no
  // header is expected and the peer is the player.
  std::vector<boost::asio::ip::address> proxies;
};

}  // namespace server
