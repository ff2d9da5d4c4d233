#include "server/Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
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
#include "server/http/SharedRateLimiter.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/rank/RankSync.h"
#include "server/rank/RedisRankIndex.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace server {
namespace {

namespace net = boost::asio;

// Applies the changes that admin commands (other processes) committed to the
// store: a changed user is reloaded into the rank index, a new version text
// replaces the cached one.
class AdminFollower {
 public:
  AdminFollower(net::io_context& writer, Store& store, RankIndex& ranks, VersionText& version,
                std::string defaultVersion, std::chrono::milliseconds interval)
      : timer_(net::make_strand(writer)), store_(store), ranks_(ranks), version_(version), default_(std::move(defaultVersion)),
        interval_(interval) {}

  engine::Result<bool> Start() {
    auto last = store_.LastAdminEvent();
    if (!last) return engine::Result<bool>::Error(last.error());
    seq_ = last.value();
    if (!ReloadVersion()) return engine::Result<bool>::Error("cannot read the version");
    Schedule();
    return engine::Result<bool>::Ok(true);
  }
  // Any thread. The timer's strand orders it after a poll in progress, so
  // that poll cannot wait again afterwards (the writer may have several
  // threads).
  void Stop() {
    net::post(timer_.get_executor(), [this] {
      stopped_ = true;
      timer_.cancel();
    });
  }

 private:
  bool ReloadVersion() {
    auto v = store_.CurrentVersion();
    if (!v) return false;
    version_.Set(v.value().value_or(default_));
    return true;
  }

  void Schedule() {
    if (stopped_) return;
    timer_.expires_after(interval_);
    timer_.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      Poll();
      Schedule();
    });
  }

  void Poll() {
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
        if (user.value().found) change.names.emplace_back(e.user, user.value().name);
        if (user.value().found && user.value().version > 0) {
          change.standings.push_back(UserStanding{e.user, user.value().version, user.value().name,
                                                  user.value().banned, user.value().scores});
        }
        if (auto applied = ranks_.Apply(change); !applied) LogError("rank index: " + applied.error());
      }
      seq_ = e.seq;
    }
  }

  net::steady_timer timer_;
  Store& store_;
  RankIndex& ranks_;
  VersionText& version_;
  std::string default_;
  std::chrono::milliseconds interval_;
  std::int64_t seq_ = 0;
  bool stopped_ = false;
};

// A password kept in a file of its own: its first line.
engine::Result<std::string> ReadPasswordFile(const std::filesystem::path& path) {
  using R = engine::Result<std::string>;
  if (path.empty()) return R::Ok(std::string());
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return R::Error("cannot read the password file " + path.string());
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return R::Ok(std::move(line));
}

// The shared side of the postgresql back end: Redis for the rank set and
// the rate limits.
struct SharedServices {
  std::unique_ptr<redis::Pool> redis;
  std::unique_ptr<RedisRankIndex> ranks;
  std::unique_ptr<RankSync> sync;
};

engine::Result<SharedServices> OpenShared(const ServerConfig& config, Store& store) {
  using R = engine::Result<SharedServices>;
  auto* journal = dynamic_cast<StandingJournal*>(&store);
  if (journal == nullptr) return R::Error("the store keeps no standings for a shared rank set");
  auto password = ReadPasswordFile(config.redisPasswordFile);
  if (!password) return R::Error(password.error());
  SharedServices shared;
  redis::Options options;
  options.address = config.redisAddress;
  options.password = password.value();
  options.timeoutMs = config.redisTimeoutMs;
  options.poolSize = config.redisPoolSize;
  shared.redis = std::make_unique<redis::Pool>(options);
  shared.ranks = std::make_unique<RedisRankIndex>(*shared.redis, config.redisPrefix);
  RankSyncOptions sync;
  sync.checkMs = config.rankCheckMs;
  sync.repairAfterMs = config.rankRepairAfterMs;
  shared.sync = std::make_unique<RankSync>(*journal, *shared.ranks, sync);
  return R::Ok(std::move(shared));
}

}  // namespace

engine::Result<std::unique_ptr<Store>> OpenStore(const ServerConfig& config) {
  using R = engine::Result<std::unique_ptr<Store>>;
  if (config.store == "postgresql") {
    auto password = ReadPasswordFile(config.postgresPasswordFile);
    if (!password) return R::Error(password.error());
    PostgresStoreOptions options;
    options.pool.conninfo = config.postgresConninfo;
    options.pool.password = password.value();
    // One connection per writer thread and one per I/O thread for reads.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int ioThreads = config.threads > 0 ? config.threads : static_cast<int>(cores);
    options.pool.size = config.postgresPoolSize + ioThreads;
    options.pool.timeoutMs = config.postgresTimeoutMs;
    options.pool.acquireTimeoutMs = config.postgresTimeoutMs;
    auto store = PostgresStore::Open(options);
    if (!store) return R::Error(store.error());
    return R::Ok(std::move(store).value());
  }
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
  auto store = OpenStore(config);
  if (!store) {
    LogError(store.error());
    return 1;
  }
  const bool shared = config.store == "postgresql";
  MemoryRankIndex memoryRanks;
  SharedServices sharedServices;
  RankIndex* ranks = &memoryRanks;
  std::unique_ptr<RateLimiter> limiter;
  if (shared) {
    auto opened = OpenShared(config, *store.value());
    if (!opened) {
      LogError(opened.error());
      return 1;
    }
    sharedServices = std::move(opened).value();
    ranks = sharedServices.ranks.get();
    // Before serving, so the first rank answers come from a complete set;
    // without Redis the instance serves everything else meanwhile.
    if (!sharedServices.sync->CheckNow()) LogWarning("the shared rank set cannot be checked yet: ranks wait for Redis");
    RankSync& sync = *sharedServices.sync;
    sharedServices.ranks->SetOnNotReady([&sync] { sync.Wake(); });
    sync.Start();
    limiter = std::make_unique<SharedRateLimiter>(*sharedServices.redis, config.redisPrefix,
                                                  config.rateLimitPerSecond, config.rateLimitBurst);
  } else {
    auto snapshot = store.value()->LoadLeaderboard();
    if (!snapshot) {
      LogError(snapshot.error());
      return 1;
    }
    (void)memoryRanks.Load(snapshot.value());
    LogInfo("leaderboard loaded: " + std::to_string(snapshot.value().scores.size()) + " kept scores");
    limiter = std::make_unique<RateLimiter>(config.rateLimitPerSecond, config.rateLimitBurst);
  }

  // SQLite: one writer thread, since SQLite has one writer at a time and a
  // single thread keeps every change's commit and rank-index update in one
  // order. PostgreSQL: a writer per pooled connection; the shared rank set
  // takes versioned standings in any order.
  net::io_context writer;
  auto writerGuard = net::make_work_guard(writer);
  VersionText version;
  AdminFollower follower(writer, *store.value(), *ranks, version, config.defaultVersion,
                         std::chrono::milliseconds(config.adminPollMs));
  if (auto started = follower.Start(); !started) {
    LogError("storage: " + started.error());
    return 1;
  }
  std::vector<std::thread> writerThreads;
  const int writers = shared ? config.postgresPoolSize : 1;
  for (int i = 0; i < writers; ++i) writerThreads.emplace_back([&writer] { writer.run(); });

  EndpointServices services{*store.value(), *ranks, *clock.value(), version,
                            [&writer](std::function<void()> job) { net::post(writer, std::move(job)); }};
  Router router(services, secrets.value(), *limiter);

  net::io_context io;
  auto ioGuard = net::make_work_guard(io);
  TransportLimits limits;
  limits.maxConnections = config.maxConnections;
  limits.requestTimeout = std::chrono::milliseconds(config.requestTimeoutMs);
  limits.idleTimeout = std::chrono::milliseconds(config.idleTimeoutMs);
  limits.maxHeaderBytes = config.maxHeaderBytes;
  for (const std::string& proxy : config.proxyProtocolFrom) limits.proxies.push_back(net::ip::make_address(proxy));
  auto listener = std::make_shared<Listener>(io, *tls.value(), limits, router);
  const net::ip::tcp::endpoint wanted(net::ip::make_address(config.listenAddress),
                                      static_cast<unsigned short>(config.port));
  auto bound = listener->Open(wanted);
  auto stopWriter = [&] {
    follower.Stop();
    writerGuard.reset();
    for (auto& t : writerThreads) t.join();
    if (sharedServices.sync) sharedServices.sync->Stop();
  };
  if (!bound) {
    LogError(bound.error());
    stopWriter();
    return 1;
  }

  std::promise<int> stopSignal;
  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](boost::system::error_code ec, int signal) {
    if (!ec) stopSignal.set_value(signal);
  });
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
  LogInfo(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
  listener->Stop();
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
