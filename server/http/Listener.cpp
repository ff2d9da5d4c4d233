#include "server/http/Listener.h"

#include <boost/asio/strand.hpp>

#include "server/ServerLog.h"
#include "server/http/Session.h"
#include "server/telemetry/Metrics.h"

namespace server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

net::ip::address PeerAddress(const tcp::socket& socket) {
  boost::system::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  if (ec) return {};
  net::ip::address address = remote.address();
  // A dual-stack listener sees IPv4 clients as ::ffff:a.b.c.d.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  return address;
}

Listener::Listener(net::io_context& io, net::ssl::context& tls, TransportLimits limits, Router& router)
    : io_(io), tls_(&tls), limits_(limits), router_(router), acceptor_(net::make_strand(io)),
      retry_(acceptor_.get_executor()) {}

engine::Result<tcp::endpoint> OpenAcceptor(tcp::acceptor& acceptor, const tcp::endpoint& endpoint,
                                           const std::string& purpose) {
  using R = engine::Result<tcp::endpoint>;
  const std::string named = purpose.empty() ? "" : " " + purpose;
  boost::system::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    return R::Error("cannot listen" + named + " on " + endpoint.address().to_string() + ":" +
                    std::to_string(endpoint.port()) + ": " + ec.message());
  }
  const tcp::endpoint bound = acceptor.local_endpoint(ec);
  if (ec) return R::Error("listening socket" + named + ": " + ec.message());
  return R::Ok(bound);
}

engine::Result<tcp::endpoint> Listener::Open(const tcp::endpoint& endpoint) {
  return OpenAcceptor(acceptor_, endpoint, "");
}

void Listener::Start() { Accept(); }

void Listener::Accept() {
  acceptor_.async_accept(net::make_strand(io_), [self = shared_from_this()](boost::system::error_code ec,
                                                                            tcp::socket socket) {
    if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (!ec) {
      // Without a load balancer the peer is the player, and its share is
      // taken before any TLS work; behind one, the session takes it once the
      // PROXY header has named the player.
      std::string address;
      if (self->limits_.proxies.empty()) address = PeerAddress(socket).to_string();
      boost::system::error_code ignored;
      if (self->active_.load() >= self->limits_.maxConnections) {
        ++self->counters_.overConnectionLimit;
        // Counted for the metrics and the minute report: one line a refusal
        // would let a flood fill the log.
        ops::Metrics::Get().Count(ops::Metrics::Counter::kConnectionsRefused);
        socket.close(ignored);
      } else if (!address.empty() && !self->AdmitAddress(address)) {
        ops::Metrics::Get().Count(ops::Metrics::Counter::kConnectionsRefused);
        socket.close(ignored);
      } else {
        // Without it the first answer after the TLS handshake waits for the
        // client's delayed ACK (about 40 ms on Linux): the handshake's last
        // flight and the response are both small writes.
        socket.set_option(tcp::no_delay(true), ignored);
        StartSession(std::move(socket), *self->tls_.load(), self, std::move(address));
      }
    } else {
      // Out of file descriptors, most likely: pause instead of spinning, so
      // the connections that end can free some.
      LogWarning("accept: " + ec.message());
      self->retry_.expires_after(std::chrono::milliseconds(50));
      self->retry_.async_wait([self](boost::system::error_code) {
        if (self->acceptor_.is_open()) self->Accept();
      });
      return;
    }
    self->Accept();
  });
}

bool Listener::AdmitAddress(const std::string& address) {
  {
    std::lock_guard lock(addressesMutex_);
    std::size_t& open = openByAddress_[address];
    if (open < limits_.maxConnectionsPerAddress) {
      ++open;
      return true;
    }
  }
  ++counters_.overAddressLimit;
  LogDebug("closing a new connection from " + address + ", which holds its share of connections");
  return false;
}

void Listener::ReleaseAddress(const std::string& address) {
  std::lock_guard lock(addressesMutex_);
  const auto it = openByAddress_.find(address);
  if (it != openByAddress_.end() && --it->second == 0) openByAddress_.erase(it);
}

void Listener::Stop() {
  stopping_ = true;
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ec;
    self->acceptor_.close(ec);
    self->retry_.cancel();
  });
  // Strong references are gathered under the lock and used after it is released, because
  // Unregister takes the same non-recursive mutex.
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [id, weak] : sessions_) {
      if (auto s = weak.lock()) live.push_back(std::move(s));
    }
  }
  for (const auto& s : live) StopSession(s);
}

std::uint64_t Listener::Register(const std::shared_ptr<Session>& session) {
  ++active_;
  std::lock_guard lock(sessionsMutex_);
  const std::uint64_t id = nextId_++;
  // The table holds weak pointers, so an entry does not keep its session alive.
  sessions_.emplace(id, session);
  return id;
}

// Call once per Register: a second call would lower the unsigned count again, and from 0 it would
// wrap and block new connections.
void Listener::Unregister(std::uint64_t id) {
  {
    std::lock_guard lock(sessionsMutex_);
    sessions_.erase(id);
  }
  --active_;
}

}  // namespace server
