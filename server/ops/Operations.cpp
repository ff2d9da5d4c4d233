/*
 * Puts the readiness probe, the admin listener and a reporting thread under one start and one
 * stop. Open comes first and only binds the listener; Start registers the gauges and launches the
 * work; Stop undoes both and does nothing when called again, as the destructor does. The mutex
 * guards stop_, which ends the reporting thread. That thread turns running totals from Metrics
 * into differences, with reported_ remembering the totals of the last round.
 */
#include "server/ops/Operations.h"

#include "server/ServerLog.h"
#include "server/ops/AdminListener.h"
#include "server/telemetry/Metrics.h"

namespace server::ops {

namespace net = boost::asio;

// config is kept by reference and must outlive this object. pages_ refers to readiness_, so
// readiness_ has to stay declared before it.
Operations::Operations(const ServerConfig& config, Readiness::Probe probe)
    : config_(config), readiness_(std::move(probe), std::chrono::milliseconds(config.readyCheckMs)),
      pages_(readiness_) {}

Operations::~Operations() { Stop(); }

engine::Result<std::optional<net::ip::tcp::endpoint>> Operations::Open(net::io_context& io) {
  using R = engine::Result<std::optional<net::ip::tcp::endpoint>>;
  // A negative port is a valid setting, not an error: admin_ stays null, which Start and Stop
  // check for.
  if (config_.adminPort < 0) return R::Ok(std::nullopt);
  admin_ = std::make_shared<AdminListener>(io, pages_);
  auto bound = admin_->Open({net::ip::make_address(config_.adminListenAddress),
                             static_cast<unsigned short>(config_.adminPort)});
  if (!bound) return R::Error(bound.error());
  return R::Ok(bound.value());
}

void Operations::Start(std::function<double()> connectionsOpen, std::function<double()> rankedScores) {
  Metrics& m = Metrics::Get();
  m.SetGauge("lunadrift_connections_open", "Player connections open now.", std::move(connectionsOpen));
  m.SetGauge("lunadrift_rank_index_scores", "Kept scores in the rank index (-1: it cannot be read).",
             std::move(rankedScores));
  // The gauge captures this, so Stop must clear the gauges before the object goes away.
  m.SetGauge("lunadrift_ready", "1 while the instance is ready to serve (/readyz answers 200).",
             [this] { return readiness_.Ready() ? 1.0 : 0.0; });
  readiness_.Start();
  if (admin_) admin_->Start();
  MinuteReport();  // the counts so far are not this minute's
  reporter_ = std::thread([this] { ReportLoop(); });
}

void Operations::Drain() { readiness_.SetDraining(); }

void Operations::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    stop_ = true;
  }
  // The lock is released before the join, because the reporting thread needs the mutex to wake up
  // and see stop_.
  wake_.notify_all();
  if (reporter_.joinable()) reporter_.join();
  // Let go now, while the io_context still lives: the listener's acceptor
  // must not outlive the context it was made on.
  if (admin_) admin_->Stop();
  admin_.reset();
  readiness_.Stop();
  Metrics::Get().ClearGauges();
}

std::vector<std::string> Operations::MinuteReport() {
  const Metrics& m = Metrics::Get();
  std::vector<std::string> lines;
  // With 12 stored in the slot and a total of 15 now, n is 3 and 15 is stored; an unchanged total
  // gives no line. Each slot must stay below the size of reported_ and belong to one reason.
  auto report = [&](std::size_t slot, std::uint64_t now, const std::string& what) {
    const std::uint64_t n = now - reported_[slot];
    reported_[slot] = now;
    if (n > 0) lines.push_back("refused in the last minute: " + std::to_string(n) + " " + what);
  };
  report(0, m.Refusals(Refusal::kHash), "requests whose hash did not check");
  report(1, m.Refusals(Refusal::kMissingField), "requests with a missing, doubled or malformed field");
  report(2, m.Refusals(Refusal::kRateLimit), "requests over a client's rate limit");
  report(3, m.Value(Metrics::Counter::kConnectionsRefused), "connections over max_connections");
  report(4,
         m.Refusals(Refusal::kSignature) + m.Refusals(Refusal::kSignatureTime) +
             m.Refusals(Refusal::kSignatureReplay),
         "requests for an account without its valid, fresh and unused signature");
  return lines;
}

void Operations::ReportLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // A timeout returns with the mutex held again, so the report below runs under it: MinuteReport
    // must not lock mutex_ itself, and Stop waits for a report in progress.
    wake_.wait_for(lock, std::chrono::minutes(1), [this] { return stop_; });
    if (stop_) break;
    for (const std::string& line : MinuteReport()) LogInfo(line);
  }
}

}  // namespace server::ops
