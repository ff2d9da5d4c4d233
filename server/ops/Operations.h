// What the server runs for its operator beside the players' requests: the
// readiness probe, the health pages, the optional admin listener with
// /metrics, and the minute report of refused requests (one info line a
// minute per reason, never one a request).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/base/Result.h"
#include "server/ServerConfig.h"
#include "server/ops/HealthPages.h"
#include "server/ops/Readiness.h"

namespace server::ops {

class AdminListener;

class Operations {
 public:
  Operations(const ServerConfig& config, Readiness::Probe probe);
  ~Operations();

  const HealthPages& pages() const { return pages_; }
  Readiness& readiness() { return readiness_; }

  // Binds the admin listener when admin_port is set: its endpoint, nullopt
  // when there is none.
  engine::Result<std::optional<boost::asio::ip::tcp::endpoint>> Open(boost::asio::io_context& io);
  // Probes once, then starts the probe thread, the admin listener and the
  // minute report. `connectionsOpen` and `rankedScores` feed gauges.
  void Start(std::function<double()> connectionsOpen, std::function<double()> rankedScores);
  // After SIGTERM: readiness answers 503 from now on.
  void Drain();
  // Before the io_context given to Open is destroyed.
  void Stop();

  // The lines of one minute report, logged at info; exposed for its test.
  std::vector<std::string> MinuteReport();

 private:
  void ReportLoop();

  const ServerConfig& config_;
  Readiness readiness_;
  HealthPages pages_;
  std::shared_ptr<AdminListener> admin_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread reporter_;
  std::array<std::uint64_t, 5> reported_{};  // refusal counts, then refused connections, at the last report
};

}  // namespace server::ops
