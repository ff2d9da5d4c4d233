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
#include <functional>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "protocol/Secrets.h"
#include "server/ServerClock.h"
#include "server/ServerLog.h"
#include "server/endpoints/Endpoint.h"
#include "server/http/Listener.h"
#include "server/http/RateLimiter.h"
#include "server/http/Router.h"
#include "server/http/Tls.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/store/ReopeningStore.h"
#include "server/store/SqliteStore.h"

namespace server {
namespace {

namespace net = boost::asio;

// Applies the changes that admin commands (other processes) committed to the
// store: a changed user is reloaded into the rank index, a new version text
// replaces the cached one.
class AdminFollower {
 public:
  AdminFollower(net::io_context& writer, Store& store, RankIndex& ranks, UserScoreCache& userScores,
                VersionText& version, std::string defaultVersion, std::chrono::milliseconds interval)
      : timer_(writer), store_(store), ranks_(ranks), userScores_(userScores), version_(version),
        default_(std::move(defaultVersion)), interval_(interval) {}

  // Reads where the event log stands and the version, from the store that
  // has just opened (any thread, before anything else uses the store).
  bool Prime(Store& opened) {
    auto last = opened.LastAdminEvent();
    auto v = opened.CurrentVersion();
    if (!last || !v) {
      LogError("storage: " + (!last ? last.error() : v.error()));
      return false;
    }
    seq_ = last.value();
    version_.Set(v.value().value_or(default_));
    primed_.store(true, std::memory_order_release);
    return true;
  }
  // On the writer thread.
  void Start() { Schedule(); }
  // Cancelling alone is not enough: a wait that has already expired has its
  // handler queued with success, and that handler would arm the timer again,
  // so the writer would never run out of work and the server would never
  // finish stopping.
  void Stop() {
    stopped_ = true;
    timer_.cancel();
  }

 private:
  bool ReloadVersion() {
    auto v = store_.CurrentVersion();
    if (!v) return false;
    version_.Set(v.value().value_or(default_));
    return true;
  }

  void Schedule() {
    timer_.expires_after(interval_);
    timer_.async_wait([this](boost::system::error_code ec) {
      if (ec || stopped_) return;
      Poll();
      Schedule();
    });
  }

  void Poll() {
    if (!primed_.load(std::memory_order_acquire)) {
      // A store that did not open: asking it is what tries again.
      (void)store_.LastAdminEvent();
      return;
    }
    auto events = store_.AdminEventsAfter(seq_);
    if (!events) {
      LogWarning("storage: " + events.error());
      return;
    }
    for (const AdminEvent& e : events.value()) {
      if (e.kind == AdminEvent::Kind::kVersion) {
        if (!ReloadVersion()) return;
        LogInfo("version is now " + version_.Get());
      } else {
        auto user = store_.LoadUserLeaderboard(e.user);
        if (!user) {
          LogWarning("storage: " + user.error());
          return;  // tried again at the next poll
        }
        LeaderboardChange change;
        change.removed = user.value().scores;
        if (!user.value().banned) change.added = user.value().scores;
        // The name entry also drops the user from the score cache when it
        // has no scores.
        change.names.emplace_back(e.user, user.value().name);
        FollowCommit(ranks_, userScores_, change);
      }
      seq_ = e.seq;
    }
  }

  net::steady_timer timer_;
  Store& store_;
  RankIndex& ranks_;
  UserScoreCache& userScores_;
  VersionText& version_;
  std::string default_;
  std::chrono::milliseconds interval_;
  std::int64_t seq_ = 0;
  std::atomic<bool> primed_{false};
  bool stopped_ = false;  // on the writer thread only
};

}  // namespace

engine::Result<std::unique_ptr<Store>> OpenStore(const ServerConfig& config) {
  using R = engine::Result<std::unique_ptr<Store>>;
  if (config.store != "sqlite") return R::Error("unknown store \"" + config.store + "\"");
  auto store = SqliteStore::Open(SqliteStoreOptions{config.database, config.busyTimeoutMs, StoreRules{}});
  if (!store) return R::Error(store.error());
  return R::Ok(std::move(store).value());
}

int RunServer(const ServerConfig& config) {
  LogLevel level = LogLevel::kInfo;
  ParseLogLevel(config.logLevel, level);
  SetLogLevel(level);

  auto secrets = protocol::LoadSecretsFile(config.secretsFile);
  if (!secrets) {
    LogError(secrets.error());
    return 1;
  }
  auto tls = MakeTlsContext(config.tlsCert, config.tlsKey);
  if (!tls) {
    LogError(tls.error());
    return 1;
  }
  auto clock = MakeServerClock(config.clockFile);
  if (!clock) {
    LogError(clock.error());
    return 1;
  }
  if (!config.clockFile.empty()) {
    LogWarning("the clock is read from " + config.clockFile.string() + " (a test setting)");
  }
  // One writer thread: SQLite has one writer at a time, and a single thread
  // keeps every change's commit and rank-index update in one order.
  net::io_context writer;
  auto writerGuard = net::make_work_guard(writer);
  MemoryRankIndex ranks;
  VersionText version;
  UserScoreCache userScores;
  std::unique_ptr<AdminFollower> follower;
  // A database that cannot be opened does not stop the server: it answers
  // "Connection failed" and keeps trying, and the first open loads the rank
  // index and the version before any request can use the store.
  ReopeningStore store([&config] { return OpenStore(config); },
                       [&](Store& opened) {
                         auto snapshot = opened.LoadLeaderboard();
                         if (!snapshot) {
                           LogError("storage: " + snapshot.error());
                           return false;
                         }
                         (void)ranks.Load(snapshot.value());
                         LogInfo("leaderboard loaded: " + std::to_string(snapshot.value().scores.size()) +
                                 " kept scores");
                         return follower->Prime(opened);
                       },
                       std::chrono::milliseconds(config.dbRetryMs));
  follower = std::make_unique<AdminFollower>(writer, store, ranks, userScores, version, config.defaultVersion,
                                             std::chrono::milliseconds(config.adminPollMs));
  if (std::string error; !store.TryOpen(&error)) {
    LogError("database cannot be opened: " + error + "; answering \"Connection failed\" until it can");
  }
  net::post(writer, [&follower] { follower->Start(); });
  std::thread writerThread([&writer] { writer.run(); });

  EndpointServices services{store, ranks, *clock.value(), version, userScores,
                            [&writer](std::function<void()> job) { net::post(writer, std::move(job)); }};
  RateLimiter limiter(config.rateLimitPerSecond, config.rateLimitBurst);
  Router router(services, secrets.value(), limiter);

  net::io_context io;
  auto ioGuard = net::make_work_guard(io);
  TransportLimits limits;
  limits.maxConnections = config.maxConnections;
  limits.requestTimeout = std::chrono::milliseconds(config.requestTimeoutMs);
  limits.idleTimeout = std::chrono::milliseconds(config.idleTimeoutMs);
  limits.maxHeaderBytes = config.maxHeaderBytes;
  auto listener = std::make_shared<Listener>(io, *tls.value(), limits, router);
  const net::ip::tcp::endpoint wanted(net::ip::make_address(config.listenAddress),
                                      static_cast<unsigned short>(config.port));
  auto bound = listener->Open(wanted);
  auto stopWriter = [&] {
    net::post(writer, [&follower] { follower->Stop(); });
    writerGuard.reset();
    writerThread.join();
  };
  if (!bound) {
    LogError(bound.error());
    stopWriter();
    return 1;
  }

  std::promise<int> stopSignal;
  std::atomic<bool> stopRequested{false};
  auto requestStop = [&](int why) {
    if (!stopRequested.exchange(true)) stopSignal.set_value(why);
  };
  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](boost::system::error_code ec, int signal) {
    if (!ec) requestStop(signal);
  });
  // The process this server lives for (`--stop-with`): checked twice a second.
  net::steady_timer parentWatch(io);
  std::function<void()> watchParent = [&] {
    parentWatch.expires_after(std::chrono::milliseconds(500));
    parentWatch.async_wait([&](boost::system::error_code ec) {
      if (ec) return;
      if (kill(config.stopWithPid, 0) != 0 && errno == ESRCH) return requestStop(0);
      watchParent();
    });
  };
  if (config.stopWithPid > 0) watchParent();
  listener->Start();

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threadCount = config.threads > 0 ? static_cast<unsigned>(config.threads) : cores;
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back([&io] { io.run(); });

  const std::string where = bound.value().address().to_string() + ":" + std::to_string(bound.value().port());
  std::printf("listening on %s\n", where.c_str());
  std::fflush(stdout);
  LogInfo("listening on " + where + " with " + std::to_string(threadCount) + " threads");

  const int signal = stopSignal.get_future().get();
  LogInfo(std::string("stopping on ") +
          (signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "the end of the process it served"));
  listener->Stop();
  net::post(io, [&] {
    signals.cancel();
    parentWatch.cancel();
  });
  // Requests in flight finish; the rest of the grace time bounds a client
  // that will not read its answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(config.shutdownGraceMs);
  while (listener->ActiveSessions() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (listener->ActiveSessions() > 0) {
    LogWarning(std::to_string(listener->ActiveSessions()) + " connections still open at the end of the grace time");
  }
  ioGuard.reset();
  io.stop();
  for (auto& t : threads) t.join();
  // Every job queued before this runs before the writer stops.
  stopWriter();
  LogInfo("stopped");
  return 0;
}

}  // namespace server
