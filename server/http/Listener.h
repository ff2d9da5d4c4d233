// The HTTPS listener: accepts connections (up to the connection limit, and
// up to the per-address limit for each client address; more are closed at
// once and counted) and runs one keep-alive session each on a strand of the
// shared io_context.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/base/Result.h"
#include "server/http/Limits.h"
#include "server/http/Router.h"

namespace server {

class Session;

// The connection's peer, IPv4 clients of a dual-stack socket as IPv4.
boost::asio::ip::address PeerAddress(const boost::asio::ip::tcp::socket& socket);

// Opens, binds and listens on `endpoint` (address reuse on) and returns the
// bound endpoint, its port filled in when 0 was asked for. `purpose` names the
// listener in the error text ("" for the players', "for admin requests").
engine::Result<boost::asio::ip::tcp::endpoint> OpenAcceptor(boost::asio::ip::tcp::acceptor& acceptor,
                                                            const boost::asio::ip::tcp::endpoint& endpoint,
                                                            const std::string& purpose);

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(boost::asio::io_context& io, boost::asio::ssl::context& tls, TransportLimits limits, Router& router);

  // Binds and listens; the bound endpoint (the real port when 0 was asked).
  engine::Result<boost::asio::ip::tcp::endpoint> Open(const boost::asio::ip::tcp::endpoint& endpoint);
  void Start();
  // Stops accepting; idle sessions close now, busy ones after their answer.
  // Any thread.
  void Stop();
  std::size_t ActiveSessions() const { return active_.load(); }
  // The TLS context of connections accepted from now on (a reload with a
  // renewed certificate); connections in flight keep theirs. The context
  // must outlive every session made with it. Any thread.
  void SetTls(boost::asio::ssl::context& tls) { tls_.store(&tls); }
  // The connections turned away so far (for the metrics).
  TransportCounters::Snapshot Counters() const { return counters_.Read(); }

  // For sessions.
  const TransportLimits& limits() const { return limits_; }
  Router& router() { return router_; }
  bool stopping() const { return stopping_.load(); }
  std::uint64_t Register(const std::shared_ptr<Session>& session);
  void Unregister(std::uint64_t id);
  TransportCounters& counters() { return counters_; }
  // Takes one of the client address's connection slots; false (and counted)
  // when the address holds its share already. Each success is given back
  // with ReleaseAddress. Any thread.
  bool AdmitAddress(const std::string& address);
  void ReleaseAddress(const std::string& address);

 private:
  void Accept();

  boost::asio::io_context& io_;
  std::atomic<boost::asio::ssl::context*> tls_;
  TransportLimits limits_;
  Router& router_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;  // after a failed accept (out of descriptors)
  std::atomic<std::size_t> active_{0};
  std::atomic<bool> stopping_{false};
  std::mutex sessionsMutex_;
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, std::weak_ptr<Session>> sessions_;
  std::mutex addressesMutex_;
  std::unordered_map<std::string, std::size_t> openByAddress_;
  TransportCounters counters_;
};

}  // namespace server
