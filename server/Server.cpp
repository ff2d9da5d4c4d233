#include "server/Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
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
#include "server/http/SharedRateLimiter.h"
#include "server/http/Tls.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/rank/RankSync.h"
#include "server/rank/RedisRankIndex.h"
#include "server/store/PostgresStore.h"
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
      : timer_(net::make_strand(writer)), store_(store), ranks_(ranks), userScores_(userScores), version_(version),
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
  // Any thread. Cancelling alone is not enough: a wait that has already
  // expired has its handler queued with success, and that handler would arm
  // the timer again, so the writer would never run out of work. The flag and
  // the timer live on one strand, so Stop also orders after a poll in
  // progress (the writer may have several threads).
  void Start() {
    net::post(timer_.get_executor(), [this] { Schedule(); });
  }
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
        if (user.value().found && user.value().version > 0) {
          change.standings.push_back(UserStanding{e.user, user.value().version, user.value().name,
                                                  user.value().banned, user.value().scores});
        }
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
  bool stopped_ = false;  // on the timer's strand only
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

// The standings of the store once it has opened (the database may be down
// when the instance starts); each call fails before.
class OpenedJournal final : public StandingJournal {
 public:
  void Set(StandingJournal* journal) { journal_.store(journal, std::memory_order_release); }
  StoreResult<std::vector<UserStanding>> StandingsAfter(UserId after, int limit) override {
    if (auto* j = Get()) return j->StandingsAfter(after, limit);
    return StoreResult<std::vector<UserStanding>>::Error(kUnavailable);
  }
  StoreResult<std::vector<UserStanding>> UnconfirmedStandings(int olderThanMs, int limit) override {
    if (auto* j = Get()) return j->UnconfirmedStandings(olderThanMs, limit);
    return StoreResult<std::vector<UserStanding>>::Error(kUnavailable);
  }
  StoreResult<bool> ConfirmStandings(const std::vector<std::pair<UserId, std::int64_t>>& held) override {
    if (auto* j = Get()) return j->ConfirmStandings(held);
    return StoreResult<bool>::Error(kUnavailable);
  }
  StoreResult<Newest> NewestStanding() override {
    if (auto* j = Get()) return j->NewestStanding();
    return StoreResult<Newest>::Error(kUnavailable);
  }

 private:
  static constexpr const char* kUnavailable = "database unavailable";
  StandingJournal* Get() const { return journal_.load(std::memory_order_acquire); }
  std::atomic<StandingJournal*> journal_{nullptr};
};

// The shared side of the postgresql back end: the rank set and the rate
// limits in Redis, and what keeps the set in step with the database.
struct SharedServices {
  std::unique_ptr<redis::Pool> redis;
  std::unique_ptr<RedisRankIndex> ranks;
  OpenedJournal journal;
  std::unique_ptr<RankSync> sync;
};

engine::Result<std::unique_ptr<SharedServices>> OpenShared(const ServerConfig& config) {
  using R = engine::Result<std::unique_ptr<SharedServices>>;
  auto password = ReadPasswordFile(config.redisPasswordFile);
  if (!password) return R::Error(password.error());
  auto shared = std::make_unique<SharedServices>();
  redis::Options options;
  options.address = config.redisAddress;
  options.password = password.value();
  options.timeoutMs = config.redisTimeoutMs;
  options.poolSize = config.redisPoolSize;
  shared->redis = std::make_unique<redis::Pool>(options);
  shared->ranks = std::make_unique<RedisRankIndex>(*shared->redis, config.redisPrefix);
  RankSyncOptions sync;
  sync.checkMs = config.rankCheckMs;
  sync.repairAfterMs = config.rankRepairAfterMs;
  shared->sync = std::make_unique<RankSync>(shared->journal, *shared->ranks, sync);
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
  // SQLite: one writer thread, since SQLite has one writer at a time and a
  // single thread keeps every change's commit and rank-index update in one
  // order. PostgreSQL: a writer per pooled connection; the shared rank set
  // takes versioned standings in any order.
  const bool shared = config.store == "postgresql";
  net::io_context writer;
  auto writerGuard = net::make_work_guard(writer);
  MemoryRankIndex memoryRanks;
  std::unique_ptr<SharedServices> sharedServices;
  if (shared) {
    auto opened = OpenShared(config);
    if (!opened) {
      LogError(opened.error());
      return 1;
    }
    sharedServices = std::move(opened).value();
  }
  RankIndex& ranks = shared ? static_cast<RankIndex&>(*sharedServices->ranks) : memoryRanks;
  VersionText version;
  // Each instance would only see its own commits invalidate the cache: with
  // several, every rank answer reads the database.
  UserScoreCache userScores(shared ? 0 : 200'000);
  std::unique_ptr<AdminFollower> follower;
  // A database that cannot be opened does not stop the server: it answers
  // "Connection failed" and keeps trying, and the first open loads the rank
  // index and the version before any request can use the store.
  ReopeningStore store([&config] { return OpenStore(config); },
                       [&](Store& opened) {
                         if (shared) {
                           sharedServices->journal.Set(dynamic_cast<StandingJournal*>(&opened));
                           return follower->Prime(opened);
                         }
                         auto snapshot = opened.LoadLeaderboard();
                         if (!snapshot) {
                           LogError("storage: " + snapshot.error());
                           return false;
                         }
                         (void)memoryRanks.Load(snapshot.value());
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
  std::unique_ptr<RateLimiter> limiter;
  if (shared) {
    RankSync& sync = *sharedServices->sync;
    // Before serving, so the first rank answers come from a complete set;
    // without Redis or the database the instance serves what it can
    // meanwhile, and the sync thread tries again.
    if (store.IsOpen() && !sync.CheckNow()) LogWarning("the shared rank set cannot be checked yet");
    sharedServices->ranks->SetOnNotReady([&sync] { sync.Wake(); });
    sync.Start();
    limiter = std::make_unique<SharedRateLimiter>(*sharedServices->redis, config.redisPrefix,
                                                  config.rateLimitPerSecond, config.rateLimitBurst);
  } else {
    limiter = std::make_unique<RateLimiter>(config.rateLimitPerSecond, config.rateLimitBurst);
  }
  follower->Start();
  std::vector<std::thread> writerThreads;
  const int writers = shared ? config.postgresPoolSize : 1;
  for (int i = 0; i < writers; ++i) writerThreads.emplace_back([&writer] { writer.run(); });

  EndpointServices services{store, ranks, *clock.value(), version, userScores,
                            [&writer](std::function<void()> job) { net::post(writer, std::move(job)); }};
  Router router(services, secrets.value(), *limiter);

  net::io_context io;
  auto ioGuard = net::make_work_guard(io);
  TransportLimits limits;
  limits.maxConnections = config.maxConnections;
  limits.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
  limits.handshakeTimeout = std::chrono::milliseconds(config.tlsHandshakeTimeoutMs);
  limits.requestTimeout = std::chrono::milliseconds(config.requestTimeoutMs);
  limits.idleTimeout = std::chrono::milliseconds(config.idleTimeoutMs);
  limits.maxHeaderBytes = config.maxHeaderBytes;
  for (const std::string& proxy : config.proxyProtocolFrom) limits.proxies.push_back(net::ip::make_address(proxy));
  auto listener = std::make_shared<Listener>(io, *tls.value(), limits, router);
  const net::ip::tcp::endpoint wanted(net::ip::make_address(config.listenAddress),
                                      static_cast<unsigned short>(config.port));
  auto bound = listener->Open(wanted);
  auto stopWriter = [&] {
    follower->Stop();
    writerGuard.reset();
    for (auto& t : writerThreads) t.join();
    if (sharedServices) sharedServices->sync->Stop();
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
  const TransportCounters::Snapshot refused = listener->Counters();
  LogInfo("connections closed unserved: " + std::to_string(refused.overConnectionLimit) +
          " over the connection limit, " + std::to_string(refused.overAddressLimit) +
          " over the per-address limit, " + std::to_string(refused.handshakeTimeouts) + " handshake timeouts, " +
          std::to_string(refused.requestTimeouts) + " request timeouts");
  ioGuard.reset();
  io.stop();
  for (auto& t : threads) t.join();
  // Every job queued before this runs before the writer stops.
  stopWriter();
  LogInfo("stopped");
  return 0;
}

}  // namespace server
