#include "server/Backend.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/ServerLog.h"
#include "server/ops/Probes.h"
#include "server/http/SharedRateLimiter.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/rank/RankSync.h"
#include "server/rank/RedisRankIndex.h"
#include "server/redis/RedisClient.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "server/store/StandingJournal.h"

namespace server {

namespace {

engine::Result<std::unique_ptr<SqliteStore>> OpenSqliteStore(const ServerConfig& config, bool migrate = true) {
  return SqliteStore::Open(SqliteStoreOptions{config.database, config.busyTimeoutMs, StoreRules{}, migrate});
}

engine::Result<std::unique_ptr<PostgresStore>> OpenPostgresStore(const ServerConfig& config, bool migrate = true) {
  using R = engine::Result<std::unique_ptr<PostgresStore>>;
  auto password = ReadPasswordFile(config.postgresPasswordFile);
  if (!password) return R::Error(password.error());
  PostgresStoreOptions options;
  options.pool.conninfo = config.postgresConninfo;
  options.pool.password = password.value();
  // One connection per writer thread and one per I/O thread for reads.
  options.pool.size = config.postgresPoolSize + IoThreads(config);
  options.pool.timeoutMs = config.postgresTimeoutMs;
  options.pool.acquireTimeoutMs = config.postgresTimeoutMs;
  options.migrate = migrate;
  return PostgresStore::Open(options);
}

template <class Concrete>
engine::Result<std::unique_ptr<Store>> AsStore(engine::Result<std::unique_ptr<Concrete>> opened) {
  using R = engine::Result<std::unique_ptr<Store>>;
  if (!opened) return R::Error(opened.error());
  return R::Ok(std::move(opened).value());
}

class SqliteBackend final : public Backend {
 public:
  explicit SqliteBackend(const ServerConfig& config)
      : config_(config), limiter_(config.rateLimitPerSecond, config.rateLimitBurst) {}

  engine::Result<std::unique_ptr<Store>> OpenStore() override { return AsStore(OpenSqliteStore(config_)); }
  bool Attach(Store& opened) override {
    auto snapshot = opened.LoadLeaderboard();
    if (!snapshot) {
      LogError("storage: " + snapshot.error());
      return false;
    }
    (void)ranks_.Load(snapshot.value());
    LogInfo("leaderboard loaded: " + std::to_string(snapshot.value().scores.size()) + " kept scores");
    return true;
  }
  RankIndex& Ranks() override { return ranks_; }
  RateLimiter& Limiter() override { return limiter_; }
  int Writers() const override { return 1; }
  std::size_t CachedUsers() const override { return 200'000; }
  void Start(bool) override {}
  void Stop() override {}
  // A writer of ours holds the lock well under a millisecond; another
  // process holding it this long keeps every change waiting.
  std::string CheckReady() override { return ops::ProbeSqliteWritable(config_.database, 200); }

 private:
  const ServerConfig& config_;
  MemoryRankIndex ranks_;
  RateLimiter limiter_;
};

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
  StoreResult<std::string> Generation() override {
    if (auto* j = Get()) return j->Generation();
    return StoreResult<std::string>::Error(kUnavailable);
  }

 private:
  static constexpr const char* kUnavailable = "database unavailable";
  StandingJournal* Get() const { return journal_.load(std::memory_order_acquire); }
  std::atomic<StandingJournal*> journal_{nullptr};
};

redis::Options RedisOptions(const ServerConfig& config, std::string password) {
  redis::Options options;
  options.address = config.redisAddress;
  options.password = std::move(password);
  options.timeoutMs = config.redisTimeoutMs;
  options.poolSize = config.redisPoolSize;
  return options;
}

RankSyncOptions SyncOptions(const ServerConfig& config) {
  RankSyncOptions sync;
  sync.checkMs = config.rankCheckMs;
  sync.repairAfterMs = config.rankRepairAfterMs;
  return sync;
}

class SharedBackend final : public Backend {
 public:
  SharedBackend(const ServerConfig& config, std::string redisPassword)
      : config_(config),
        redis_(RedisOptions(config, std::move(redisPassword))),
        ranks_(redis_, config.redisPrefix),
        limiter_(redis_, config.redisPrefix, config.rateLimitPerSecond, config.rateLimitBurst),
        sync_(journal_, ranks_, SyncOptions(config)) {}

  engine::Result<std::unique_ptr<Store>> OpenStore() override {
    auto opened = OpenPostgresStore(config_);
    // The journal of the store that Attach takes next.
    if (opened) opening_ = opened.value().get();
    return AsStore(std::move(opened));
  }
  // Last of the steps on an opened store, so a store that failed a step and
  // was dropped never reaches the sync thread.
  bool Attach(Store& opened) override {
    if (opening_ == nullptr || static_cast<Store*>(opening_) != &opened) {
      LogError("storage: the opened store is not the one this back end made");
      return false;
    }
    journal_.Set(opening_);
    return true;
  }
  RankIndex& Ranks() override { return ranks_; }
  RateLimiter& Limiter() override { return limiter_; }
  int Writers() const override { return config_.postgresPoolSize; }
  std::size_t CachedUsers() const override { return 0; }
  // Before serving, so the first rank answers come from a complete set;
  // without Redis or the database the instance serves what it can
  // meanwhile, and the sync thread tries again.
  void Start(bool storeOpen) override {
    if (storeOpen && !sync_.CheckNow()) LogWarning("the shared rank set cannot be checked yet");
    ranks_.SetOnNotReady([this] { sync_.Wake(); });
    sync_.Start();
  }
  void Stop() override { sync_.Stop(); }
  std::string CheckReady() override { return ops::ProbeRedis(redis_); }

 private:
  const ServerConfig& config_;
  redis::Pool redis_;
  RedisRankIndex ranks_;
  SharedRateLimiter limiter_;
  OpenedJournal journal_;
  RankSync sync_;
  PostgresStore* opening_ = nullptr;
};

}  // namespace

int IoThreads(const ServerConfig& config) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return config.threads > 0 ? config.threads : static_cast<int>(cores);
}

engine::Result<std::unique_ptr<Backend>> OpenBackend(const ServerConfig& config) {
  using R = engine::Result<std::unique_ptr<Backend>>;
  if (config.store == "postgresql") {
    auto password = ReadPasswordFile(config.redisPasswordFile);
    if (!password) return R::Error(password.error());
    return R::Ok(std::make_unique<SharedBackend>(config, std::move(password).value()));
  }
  if (config.store != "sqlite") return R::Error("unknown store \"" + config.store + "\"");
  return R::Ok(std::make_unique<SqliteBackend>(config));
}

engine::Result<std::unique_ptr<Store>> OpenStore(const ServerConfig& config, bool migrate) {
  using R = engine::Result<std::unique_ptr<Store>>;
  if (config.store == "postgresql") return AsStore(OpenPostgresStore(config, migrate));
  if (config.store != "sqlite") return R::Error("unknown store \"" + config.store + "\"");
  return AsStore(OpenSqliteStore(config, migrate));
}

}  // namespace server
