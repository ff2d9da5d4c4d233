// The admin listener: plain HTTP/1.1 for a local Prometheus and health
// checks (admin_listen_address, loopback by default), serving only the
// health pages and /metrics. It shares the I/O threads of the main listener
// but none of its limits, rate limits or counts; its own cap on connections
// keeps a runaway scraper from taking descriptors the players need.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>

#include "engine/base/Result.h"
#include "server/ops/HealthPages.h"

namespace server::ops {

class AdminListener : public std::enable_shared_from_this<AdminListener> {
 public:
  AdminListener(boost::asio::io_context& io, const HealthPages& pages);
  engine::Result<boost::asio::ip::tcp::endpoint> Open(const boost::asio::ip::tcp::endpoint& endpoint);
  void Start();
  // Any thread: stops accepting; open connections end after their answer.
  void Stop();

  // For its connections.
  const HealthPages& pages() const { return pages_; }
  bool stopping() const { return stopping_.load(); }
  std::atomic<int>& open() { return open_; }

 private:
  void Accept();

  static constexpr int kMaxConnections = 64;
  boost::asio::io_context& io_;
  const HealthPages& pages_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_{0};
};

}  // namespace server::ops
