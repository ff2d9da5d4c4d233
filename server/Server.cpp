/*
 * Brings the server up, keeps it running until a signal or the end of a watched process, and takes
 * it down in a fixed order. RunServer builds the parts as locals that refer to one another, so
 * declaration order also decides which part outlives which. Requests arrive on the I/O threads, go
 * through the router to the endpoints, and hand changes to the writer threads as jobs; the
 * verifier pool is given the same queue. Shutdown follows that path: the listener, the I/O
 * threads, the pool and background jobs, the writers, and last the back end.
 */
#include "server/Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "protocol/Secrets.h"
#include "server/Backend.h"
#include "server/ServerClock.h"
#include "server/ServerLog.h"
#include "server/Writers.h"
#include "server/admin/AdminFollower.h"
#include "server/admin/RetentionJob.h"
#include "server/endpoints/Endpoint.h"
#include "server/http/Listener.h"
#include "server/http/Router.h"
#include "server/http/Tls.h"
#include "server/telemetry/AccessLog.h"
#include "server/endpoints/BannedWords.h"
#include "server/ops/DatabaseFiles.h"
#include "server/telemetry/Metrics.h"
#include "server/ops/Notify.h"
#include "server/ops/Operations.h"
#include "server/ops/Probes.h"
#include "server/ops/Reload.h"
#include "server/ops/StartChecks.h"
#include "server/store/ReopeningStore.h"
#include "server/verify/VerifierPool.h"
#include "server/web/WebPages.h"

namespace server {
namespace {

namespace net = boost::asio;

// What the server reads before it opens anything: a failure here ends it.
struct Essentials {
  protocol::Secrets secrets;
  // RunServer moves this into its own list of contexts, so it is null from then on.
  std::unique_ptr<net::ssl::context> tls;
  // Stays owned here for the whole run; the week boards, the retention job, the endpoints and the
  // pool are handed the object it points to.
  std::unique_ptr<ServerClock> clock;
};

std::optional<Essentials> ReadEssentials(const ServerConfig& config) {
  auto secrets = protocol::LoadSecretsFile(config.secretsFile);
  if (!secrets) {
    LogError(secrets.error());
    return std::nullopt;
  }
  auto tls = MakeTlsContext(config.tlsCert, config.tlsKey);
  if (!tls) {
    LogError("cannot start: " + tls.error());
    return std::nullopt;
  }
  auto clock = MakeServerClock(config.clockFile);
  if (!clock) {
    LogError(clock.error());
    return std::nullopt;
  }
  if (!config.clockFile.empty()) {
    LogWarning("the clock is read from " + config.clockFile.string() + " (a test setting)");
  }
  return Essentials{std::move(secrets).value(), std::move(tls).value(), std::move(clock).value()};
}

// What ends the server: SIGINT, SIGTERM, or the end of the process it lives
// for (`--stop-with`, checked twice a second). SIGHUP runs `reload` (on an
// I/O thread, one at a time: the wait is armed again only after it).
class StopReason {
 public:
  // Once the signals are registered here they lose their default action. The handlers themselves
  // run only when a thread runs `io`.
  StopReason(net::io_context& io, int stopWithPid, std::function<void()> reload)
      : signals_(io, SIGINT, SIGTERM, SIGHUP), parentWatch_(io), pid_(stopWithPid), reload_(std::move(reload)) {
    WaitForSignal();
    // A pid of 0 or less means nothing is watched; kill would take such a value as a process
    // group, not as one process.
    if (pid_ > 0) WatchParent();
  }
  // Blocks until a reason comes, then logs it.
  void Wait() {
    // The value is a signal number, or 0 when the watched process has ended. A promise gives out
    // its future once, so Wait may be called only once.
    const int signal = reason_.get_future().get();
    LogInfo(std::string("stopping on ") +
            (signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "the end of the process it served"));
  }
  // On the I/O threads, so the handlers end with them.
  void Cancel(net::io_context& io) {
    net::post(io, [this] {
      signals_.cancel();
      parentWatch_.cancel();
    });
  }

 private:
  void WaitForSignal() {
    signals_.async_wait([this](boost::system::error_code ec, int signal) {
      if (ec) return;
      // After SIGINT or SIGTERM the wait is not armed again, so a second one during shutdown is
      // caught but changes nothing.
      if (signal != SIGHUP) return Request(signal);
      reload_();
      WaitForSignal();
    });
  }
  void Request(int why) {
    // A signal and the parent watch can both get here, on different I/O threads, and setting a
    // promise twice throws. The exchange lets only the first reason through.
    if (!requested_.exchange(true)) reason_.set_value(why);
  }
  void WatchParent() {
    parentWatch_.expires_after(std::chrono::milliseconds(500));
    parentWatch_.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      // Signal 0 sends nothing and only tests whether the process exists. Failing with another
      // error, such as EPERM, means it is still there, so only ESRCH counts as its end.
      if (kill(pid_, 0) != 0 && errno == ESRCH) return Request(0);
      WatchParent();
    });
  }

  net::signal_set signals_;
  net::steady_timer parentWatch_;
  int pid_;
  std::function<void()> reload_;
  std::promise<int> reason_;
  std::atomic<bool> requested_{false};
};

TransportLimits LimitsOf(const ServerConfig& config) {
  TransportLimits limits;
  limits.maxConnections = config.maxConnections;
  limits.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
  limits.handshakeTimeout = std::chrono::milliseconds(config.tlsHandshakeTimeoutMs);
  limits.requestTimeout = std::chrono::milliseconds(config.requestTimeoutMs);
  limits.idleTimeout = std::chrono::milliseconds(config.idleTimeoutMs);
  limits.maxHeaderBytes = config.maxHeaderBytes;
  // make_address throws on text that is not an IP address, so the entries must be valid by the
  // time they get here.
  for (const std::string& proxy : config.proxyProtocolFrom) limits.proxies.push_back(net::ip::make_address(proxy));
  return limits;
}

// Requests in flight finish; the rest of the grace time bounds a client
// that will not read its answer.
void Drain(const Listener& listener, std::chrono::milliseconds grace) {
  // The steady clock keeps the grace time right when the system time is changed. The loop looks
  // every 10 ms and ends early once no session is left.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (listener.ActiveSessions() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (listener.ActiveSessions() > 0) {
    LogWarning(std::to_string(listener.ActiveSessions()) + " connections still open at the end of the grace time");
  }
}


}  // namespace

// Blocks for the life of the server. Returns 1 when it cannot start, with the reason logged, and 0
// after an orderly stop.
int RunServer(const ServerConfig& startConfig) {
  // Reloads change the reloadable part of this copy; the rest is fixed.
  ServerConfig running = startConfig;
  // A read-only alias, not a copy: what a reload changes in `running` shows in later reads through
  // `config`.
  const ServerConfig& config = running;
  LogLevel level = LogLevel::kInfo;
  ParseLogLevel(config.logLevel, level);
  SetLogLevel(level);
  // Whatever the level: which binary this is belongs in every log.
  LogNotice("lunadrift-server " + std::string(ops::BuildVersion()) + " (build " + ops::BuildId() + ") starting" +
            (config.configFile.empty() ? "" : " with " + config.configFile.string()));
  if (auto fault = ops::DatabaseAccessFault(config)) {
    LogError("cannot start: " + *fault);
    return 1;
  }
  ops::WarnAboutReadableSecrets(config);
  ops::WarnAboutMissingVerifiers(config);
  // One server a database file; a restore waits for it to stop. A folder
  // that is not there yet (a disk not mounted) is waited for, unclaimed.
  std::optional<ops::DatabaseClaim> claim;
  // The claim is declared before the back end, the store and the writers, so it is destroyed after
  // them when RunServer returns.
  if (config.store == "sqlite" && std::filesystem::is_directory(config.database.parent_path())) {
    std::string error;
    auto taken = ops::DatabaseClaim::Take(config.database, error);
    if (!taken) {
      LogError("cannot start: " + error);
      return 1;
    }
    claim.emplace(std::move(*taken));
  }
  if (auto log = ops::AccessLog::Get().Open(config.accessLog); !log) {
    LogError("cannot start: " + log.error());
    return 1;
  }

  auto essentials = ReadEssentials(config);
  if (!essentials) return 1;
  std::vector<std::unique_ptr<net::ssl::context>> tlsContexts;
  // The list holds pointers, so adding a context does not move the first one, which the listener
  // is given by reference.
  tlsContexts.push_back(std::move(essentials->tls));
  auto opened = OpenBackend(config);
  if (!opened) {
    LogError(opened.error());
    return 1;
  }
  Backend& backend = *opened.value();

  // Made early because the follower and the retention job need its io(); its threads start further
  // down, once the first attempt to open the store is over.
  Writers writers;
  VersionText version;
  UserScoreCache userScores(backend.CachedUsers());
  // Declared ahead of the store, whose callback below uses it, and filled in after the store,
  // which the follower itself needs. It must be set before TryOpen can run that callback.
  std::unique_ptr<AdminFollower> follower;
  // A database that cannot be opened does not stop the server: it answers
  // "Connection failed" and keeps trying, and the first open reads the
  // admin log's position and the version, then loads the rank index (a
  // large board loads while the server serves), before any request can use
  // the store.
  ReopeningStore store([&backend] { return backend.OpenStore(); },
                       [&](Store& s) { return follower->Prime(s) && backend.Attach(s); },
                       std::chrono::milliseconds(config.dbRetryMs));
  follower = std::make_unique<AdminFollower>(writers.io(), store, backend.Ranks(), userScores, version,
                                             config.defaultVersion, std::chrono::milliseconds(config.adminPollMs));
  if (std::string error; !store.TryOpen(&error)) {
    // Only an error that waiting cannot cure ends the start. This return comes before the Start
    // calls below, so it has nothing to undo through stopWriting.
    if (ops::IsPermanentOpenError(error)) {
      LogError("cannot start: " + error);
      return 1;
    }
    LogError("database cannot be opened: " + error + "; answering \"Connection failed\" until it can");
  }
  backend.Start(store.IsOpen());
  WeekBoards weeks(store, backend.Weeks(), *essentials->clock);
  // The result is dropped on purpose: weekly boards that fail to load do not keep the server from
  // starting.
  if (store.IsOpen()) (void)weeks.LoadLive();
  follower->SetWeekBoards(&weeks);
  follower->Start();
  RetentionJob retention(writers.io(), store, *essentials->clock, config.addressRetentionDays,
                         std::chrono::milliseconds(config.adminPollMs));
  retention.Start();
  writers.Start(backend.Writers(), store);
  std::unique_ptr<VerifierPool> pool;
  // Used by failed starts as well as by the normal stop, so the pool may still be null. The
  // retention job and the follower were built on writers.io() and therefore stop before the
  // writers.
  auto stopWriting = [&] {
    // The pool's last verdicts still go through the writers.
    if (pool) pool->Stop();
    retention.Stop();
    follower->Stop();
    writers.Stop();
    backend.Stop();
  };

  EndpointServices services{store, backend.Ranks(), *essentials->clock, version, userScores,
                            [&writers](std::function<void()> job) { writers.Post(std::move(job)); }};
  services.postGroupedWrite = [&writers](std::function<void()> job) { writers.PostGrouped(std::move(job)); };
  services.maxScore = config.maxScore;
  services.weeks = &weeks;
  ops::BannedWords bannedWords;
  if (auto words = bannedWords.Load(config.bannedWordsFile); !words) {
    LogError("cannot start: " + words.error());
    // The writers and background jobs are already running, so from here on a failed start has to
    // stop them before it returns.
    stopWriting();
    return 1;
  }
  services.bannedWords = &bannedWords;
  VerifierPoolSettings poolSettings;
  poolSettings.verifiers = config.verifiers;
  poolSettings.workers = config.verifyWorkers;
  poolSettings.cpuLimitS = config.verifyCpuLimitS;
  // The cast comes first so that the product is computed in Millis: 3,000,000 s makes
  // 3,000,000,000 ms, too much for a 32-bit int.
  poolSettings.leaseMs = static_cast<Millis>(config.verifyLeaseS) * 1000;
  poolSettings.matchWindowMs = static_cast<Millis>(config.verifyMatchWindowS) * 1000;
  pool = std::make_unique<VerifierPool>(
      store, *essentials->clock, poolSettings, [&writers](std::function<void()> job) { writers.Post(std::move(job)); },
      [&services](const ScoreResult& result) {
        // `services` is captured by reference, so the callback also sees fields that are set after
        // the pool is made. A result without a weekly best leaves the week boards alone.
        FollowCommit(services, result.change);
        if (services.weeks && result.weekBest) services.weeks->Follow(*result.weekBest);
      });
  RunChecks runChecks;
  runChecks.scoresAbove = config.verifyScoresAbove;
  runChecks.matchWindowMs = poolSettings.matchWindowMs;
  runChecks.limits = RunLimits{config.verifyQueueLimit, config.verifyRunsPerMinute};
  runChecks.plays = [&pool](std::string_view buildId) { return pool->Plays(buildId); };
  runChecks.wake = [&pool] { pool->Wake(); };
  services.runs = &runChecks;
  Router router(services, essentials->secrets, backend.Limiter());
  // Ready while the store answers and can take a change (and, with several
  // instances, Redis answers).
  ops::Operations operations(config, [&]() -> std::string {
    // An empty text means ready. The back end is asked only when the store answers, so the first
    // fault found is the one reported.
    std::string why = ops::ProbeStoreRead(store);
    return why.empty() ? backend.CheckReady() : why;
  });
  router.SetHealthPages([&operations](std::string_view path) { return operations.pages().Public(path); });
  web::WebPages pages(services, {config.webRateLimitPerSecond, config.webRateLimitBurst, config.webFont});
  router.SetPages([&pages](std::string_view target, const std::string& client) { return pages.Serve(target, client); });
  net::io_context io;
  // Keeps io.run() from returning while no work is pending; it is released at shutdown.
  auto ioGuard = net::make_work_guard(io);
  auto listener = std::make_shared<Listener>(io, *tlsContexts.front(), LimitsOf(config), router);
  auto bound = listener->Open(net::ip::tcp::endpoint(net::ip::make_address(config.listenAddress),
                                                     static_cast<unsigned short>(config.port)));
  // When the main port failed, the admin port is not tried: decltype only names the type, and an
  // empty success stands in, so the error logged below is the listener's.
  auto adminBound = bound ? operations.Open(io) : decltype(operations.Open(io))::Ok(std::nullopt);
  if (!bound || !adminBound) {
    LogError("cannot start: " + (!bound ? bound.error() : adminBound.error()));
    stopWriting();
    return 1;
  }
  ops::ReloadTargets reloadTargets{*listener, backend.Limiter(), tlsContexts, bannedWords};
  StopReason stopReason(io, config.stopWithPid, [&] {
    ops::NotifyReloading();
    ops::Reload(running, reloadTargets);
    ops::NotifyReady();
  });
  // The pool starts only after both ports are settled, so a server that cannot listen never starts
  // it.
  pool->Start();
  listener->Start();
  operations.Start([&listener] { return static_cast<double>(listener->ActiveSessions()); },
                   [&backend] {
                     auto n = backend.Ranks().Count();
                     // -1 marks a count that could not be read, which keeps it apart from an empty
                     // board's 0.
                     return n ? static_cast<double>(n.value()) : -1.0;
                   });
  const int ioThreads = IoThreads(config);
  std::vector<std::thread> threads;
  for (int i = 0; i < ioThreads; ++i) threads.emplace_back([&io] { io.run(); });
  // The admin line first: whoever waits for "listening on" then has both.
  if (adminBound.value()) {
    const auto& a = *adminBound.value();
    const std::string adminWhere = a.address().to_string() + ":" + std::to_string(a.port());
    std::printf("admin listening on %s\n", adminWhere.c_str());
    LogInfo("admin listening on " + adminWhere + " (/healthz, /readyz, /metrics)");
  }
  const std::string where = bound.value().address().to_string() + ":" + std::to_string(bound.value().port());
  std::printf("listening on %s\n", where.c_str());
  // Output to a pipe or file is buffered, so without the flush a process waiting for these lines
  // might not see them.
  std::fflush(stdout);
  LogInfo("listening on " + where + " with " + std::to_string(ioThreads) + " threads");
  ops::NotifyReady();

  stopReason.Wait();
  // Readiness turns to 503 while the listener still accepts, which gives a load balancer the drain
  // time to send clients elsewhere.
  operations.Drain();
  ops::NotifyStopping();
  if (config.drainMs > 0) {
    LogInfo("draining: /readyz answers 503, serving " + std::to_string(config.drainMs) + " ms more");
    std::this_thread::sleep_for(std::chrono::milliseconds(config.drainMs));
  }
  listener->Stop();
  // The cancellation is posted to `io`, so it has to come while the I/O threads still run.
  stopReason.Cancel(io);
  Drain(*listener, std::chrono::milliseconds(config.shutdownGraceMs));
  const TransportCounters::Snapshot refused = listener->Counters();
  LogInfo("connections closed unserved: " + std::to_string(refused.overConnectionLimit) +
          " over the connection limit, " + std::to_string(refused.overAddressLimit) +
          " over the per-address limit, " + std::to_string(refused.handshakeTimeouts) + " handshake timeouts, " +
          std::to_string(refused.requestTimeouts) + " request timeouts");
  ioGuard.reset();
  // Makes run() return even if handlers are still pending, such as those of connections that
  // outlasted the grace time.
  io.stop();
  // Once these threads have ended, no request handler can queue a job or write to the access log,
  // so the log can close and the writers can stop.
  for (auto& t : threads) t.join();
  operations.Stop();
  ops::AccessLog::Get().Close();
  // Every job queued before this runs before the writers stop.
  stopWriting();
  LogInfo("stopped");
  return 0;
}

}  // namespace server
