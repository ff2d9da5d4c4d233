// Transport limits of one listener, and what it counts of the connections it
// turned away.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace server {

struct TransportLimits {
  std::size_t maxConnections = 1024;
  // Open connections of one client address (the PROXY header's address
  // behind a load balancer), so that one address cannot hold every slot of
  // `maxConnections` with connections that send nothing.
  std::size_t maxConnectionsPerAddress = 32;
  // A new connection must finish its TLS handshake (and, behind a load
  // balancer, send its PROXY header) within this time.
  std::chrono::milliseconds handshakeTimeout{5'000};
  // A request must arrive whole within this time of its first byte, and a
  // new connection must send its first request within this time of the
  // handshake (slowloris).
  std::chrono::milliseconds requestTimeout{10'000};
  // A keep-alive connection may wait this long for its next request's first
  // byte.
  std::chrono::milliseconds idleTimeout{30'000};
  // Request line and headers together.
  std::size_t maxHeaderBytes = 8 * 1024;
  // Behind a TCP load balancer: a connection from one of these addresses
  // starts with a PROXY protocol header that names the player's address;
  // a connection from any other address is closed at once. Empty: no
  // header is expected and the peer is the player.
  std::vector<boost::asio::ip::address> proxies;
};

// Connections the listener closed unserved, by reason. Counted from any
// I/O thread; read by anyone (metrics) at any time.
struct TransportCounters {
  struct Snapshot {
    std::uint64_t overConnectionLimit = 0;  // every slot of max_connections taken
    std::uint64_t overAddressLimit = 0;     // the client address held its share already
    std::uint64_t handshakeTimeouts = 0;    // no finished TLS handshake (or PROXY header) in time
    std::uint64_t requestTimeouts = 0;      // a started request that did not arrive whole in time
  };
  std::atomic<std::uint64_t> overConnectionLimit{0};
  std::atomic<std::uint64_t> overAddressLimit{0};
  std::atomic<std::uint64_t> handshakeTimeouts{0};
  std::atomic<std::uint64_t> requestTimeouts{0};

  Snapshot Read() const {
    return Snapshot{overConnectionLimit.load(std::memory_order_relaxed), overAddressLimit.load(std::memory_order_relaxed),
                    handshakeTimeouts.load(std::memory_order_relaxed), requestTimeouts.load(std::memory_order_relaxed)};
  }
};

}  // namespace server
