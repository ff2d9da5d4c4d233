#include "server/Backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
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

// Boards up to this many kept scores load before the server listens (well
// under a second); a larger one loads while the server answers getVersion
// and takes changes, and ranks and pages answer "Connection failed" until
// it is in.
constexpr std::size_t kLoadBeforeServingUpTo = 200'000;

// Test hook: while the file this names exists, a load waits after its first
// score (the read has begun), and it always loads while serving.
constexpr const char* kHoldLoadVariable = "LUNADRIFT_HOLD_RANK_LOAD";

class SqliteBackend final : public Backend {
 public:
  explicit SqliteBackend(const ServerConfig& config)
      : config_(config), limiter_(config.rateLimitPerSecond, config.rateLimitBurst) {
    if (const char* hold = std::getenv(kHoldLoadVariable)) holdFile_ = hold;
  }
  ~SqliteBackend() override { Stop(); }

  engine::Result<std::unique_ptr<Store>> OpenStore() override { return AsStore(OpenSqliteStore(config_)); }
  // Loads the rank index on a thread of its own, and waits for it when the
  // board is small. The store stays open from here on, so the thread may
  // keep using it until Stop.
  bool Attach(Store& opened) override {
    std::unique_lock lock(loadMutex_);
    if (loader_.joinable()) return true;  // a store opens once
    expected_.reset();  // from an earlier store that failed its load
    loadDone_ = loadOk_ = background_ = false;
    loader_ = std::thread([this, &opened] { LoadRanks(opened); });
    loadChanged_.wait(lock, [&] { return expected_.has_value() || loadDone_; });
    if (!loadDone_ && holdFile_.empty() && *expected_ <= kLoadBeforeServingUpTo) {
      loadChanged_.wait(lock, [&] { return loadDone_; });
    }
    if (loadDone_) {
      const bool ok = loadOk_;
      lock.unlock();
      loader_.join();
      return ok;
    }
    background_ = true;
    LogNotice("rank index loading up to " + std::to_string(*expected_) +
              " kept scores while serving; ranks and pages answer \"Connection failed\" until it is ready");
    return true;
  }
  RankIndex& Ranks() override { return ranks_; }
  WeekIndex& Weeks() override { return weeks_; }
  RateLimiter& Limiter() override { return limiter_; }
  int Writers() const override { return 1; }
  std::size_t CachedUsers() const override { return 200'000; }
  void Start(bool) override {}
  void Stop() override {
    {
      std::lock_guard lock(loadMutex_);
      stopping_ = true;
    }
    loadChanged_.notify_all();
    if (loader_.joinable()) loader_.join();
  }
  // A writer of ours holds the lock well under a millisecond; another
  // process holding it this long keeps every change waiting.
  std::string CheckReady() override {
    if (!ranks_.Loaded()) return MemoryRankIndex::kLoading;
    return ops::ProbeSqliteWritable(config_.database, 200);
  }

 private:
  // Until the index is in or the server stops; a failed load while serving
  // is tried again after the database retry interval.
  void LoadRanks(Store& store) {
    MemoryRankIndex::LoadHooks hooks;
    hooks.expected = [this](std::size_t scores) {
      {
        std::lock_guard lock(loadMutex_);
        expected_ = scores;
      }
      loadChanged_.notify_all();
    };
    hooks.progress = [this](std::int64_t) {
      while (!holdFile_.empty() && !stopping_ && std::filesystem::exists(holdFile_)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return !stopping_.load();
    };
    for (;;) {
      const auto began = std::chrono::steady_clock::now();
      auto loaded = ranks_.LoadFrom(store, hooks);
      std::unique_lock lock(loadMutex_);
      if (loaded) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
        LogInfo("leaderboard loaded: " + std::to_string(loaded.value()) + " kept scores in " + std::to_string(ms) +
                " ms");
        loadOk_ = true;
      } else if (!stopping_) {
        LogError("storage: " + loaded.error());
      }
      if (loaded || stopping_ || !background_) {
        loadDone_ = true;
        lock.unlock();
        loadChanged_.notify_all();
        return;
      }
      loadChanged_.wait_for(lock, std::chrono::milliseconds(config_.dbRetryMs), [&] { return stopping_.load(); });
      if (stopping_) return;
    }
  }

  const ServerConfig& config_;
  MemoryRankIndex ranks_;
  MemoryWeekIndex weeks_;
  RateLimiter limiter_;
  std::filesystem::path holdFile_;
  std::mutex loadMutex_;
  std::condition_variable loadChanged_;
  std::thread loader_;
  std::optional<std::size_t> expected_;  // the store's bound, once read
  bool loadDone_ = false;
  bool loadOk_ = false;
  bool background_ = false;  // Attach returned before the load completed
  std::atomic<bool> stopping_{false};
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
        weeks_(redis_, config.redisPrefix),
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
  WeekIndex& Weeks() override { return weeks_; }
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
  RedisWeekIndex weeks_;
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
