// The HTTPS listener: accepts connections (up to the connection limit; more
// are closed at once) and runs one keep-alive session each on a strand of
// the shared io_context.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/base/Result.h"
#include "server/http/Limits.h"
#include "server/http/Router.h"

namespace server {

class Session;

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

  // For sessions.
  const TransportLimits& limits() const { return limits_; }
  Router& router() { return router_; }
  bool stopping() const { return stopping_.load(); }
  std::uint64_t Register(const std::shared_ptr<Session>& session);
  void Unregister(std::uint64_t id);

 private:
  void Accept();

  boost::asio::io_context& io_;
  boost::asio::ssl::context& tls_;
  TransportLimits limits_;
  Router& router_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;  // after a failed accept (out of descriptors)
  std::atomic<std::size_t> active_{0};
  std::atomic<bool> stopping_{false};
  std::mutex sessionsMutex_;
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, std::weak_ptr<Session>> sessions_;
};

}  // namespace server
