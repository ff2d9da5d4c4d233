// Load runs of the score server on its two back ends, on loopback, with
// services of its own (a PostgreSQL cluster with fsync, a redis-server, the
// server instances), bounded in time:
//
//   scale:     rank and page latency (one client, so no queueing) on boards
//              of each size, the one-process server (SQLite, in-memory index)
//              against one instance on PostgreSQL and Redis;
//   instances: requests per second of 256 keep-alive clients with 1, 2 and 4
//              instances on one PostgreSQL and Redis, each instance pinned
//              to two cores of its own, for ranks, pages anywhere, pages of
//              the top and the mixed load.
//   writes:    updateScore with 16 keep-alive clients on one instance (two
//              cores) on PostgreSQL with fsync, and the changes each of its
//              commits held (its /metrics). LUNADRIFT_SERVER_EXE names
//              another server binary to compare.
//
//   lunadrift-server-cluster-bench [--sizes 10000,1000000] [--seconds 10] [--board 1000000]
//                                  [--instances 1,2,4] [--threads 4] [--part scale|instances|writes|all]
//                                  [--rate-limit PER_SECOND] [--pool WRITERS]
//
// --rate-limit turns the instances' shared rate limit on (burst twice the
// rate; off by default, as in the tests): all clients come from one address,
// so set it above the load to measure its cost without refusals.
//
// One line of figures a run, as the load tests print them; the instances'
// runs add redis_cpu_us_per_request (Redis's own CPU time over the run, per
// request), which sets how far the instances can scale on one Redis
// whatever else runs on the machine.
#include <sched.h>
#include <sqlite3.h>

#include <pqxx/pqxx>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "bench/server/BoardRows.h"
#include "server/rank/RankSync.h"
#include "server/rank/RedisRankIndex.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "tests/support/BackendServices.h"
#include "tests/support/LoadDriver.h"
#include "tests/support/RawHttps.h"
#include "tests/support/ServerProcess.h"

namespace {

using testsupport::Backend;
using testsupport::BackendServices;
using testsupport::LoadFigures;
using testsupport::ServerProcess;

struct Options {
  std::vector<long long> sizes = {10'000, 1'000'000};
  double seconds = 10;
  long long board = 1'000'000;
  std::vector<int> instances = {1, 2, 4};
  std::string part = "all";
  int threads = 4;  // I/O threads of each instance
  int pool = 8;     // writer threads (and their connections) of each instance
  double rateLimit = 0;
};

// The same board for both back ends: ten kept scores a user, exponential
// scores (many low, few high, ties), times over a year.
struct BoardRow {
  long long user;
  double score;
  long long reached;
};
template <class Fn>
void ForEachRow(long long n, Fn fn) {
  std::mt19937_64 rng(7);
  std::exponential_distribution<double> score(1.0 / 2000.0);
  const long long users = std::max(1LL, n / 10);
  for (long long i = 0; i < n; ++i) fn(BoardRow{i % users + 1, std::floor(score(rng)), static_cast<long long>(rng() % 31'536'000'000)});
}
long long Users(long long n) { return std::max(1LL, n / 10); }

bool FillSqlite(const std::filesystem::path& path, long long n) {
  // The schema is the store's own.
  if (!server::SqliteStore::Open({path, 5000, server::StoreRules{}})) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  server::InsertBenchPlayers(db, Users(n));
  sqlite3_stmt* score = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO scores(user_id, score, reached_ms) VALUES (?1, ?2, ?3)", -1, &score, nullptr);
  ForEachRow(n, [&](const BoardRow& r) {
    sqlite3_bind_int64(score, 1, r.user);
    sqlite3_bind_double(score, 2, r.score);
    sqlite3_bind_int64(score, 3, r.reached);
    sqlite3_step(score);
    sqlite3_reset(score);
  });
  sqlite3_finalize(score);
  const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

server::PostgresStoreOptions StoreOptions(BackendServices& services) {
  server::PostgresStoreOptions options;
  options.pool.conninfo = services.postgres()->conninfo();
  options.pool.password = testsupport::ReadText(services.postgres()->passwordFile());
  options.pool.password.erase(options.pool.password.find_last_not_of('\n') + 1);
  options.pool.size = 4;
  options.pool.timeoutMs = 600'000;  // the bulk load below
  return options;
}

// The board through COPY, then every user's standing version, and the shared
// rank set rebuilt from it the way an instance does.
bool FillPostgres(BackendServices& services, long long n) {
  auto store = server::PostgresStore::Open(StoreOptions(services));
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().c_str());
    return false;
  }
  try {
    pqxx::connection conn(services.postgres()->FullConninfo());
    {
      pqxx::work tx(conn);
      pqxx::stream_to users(tx, "users", std::vector<std::string>{"id", "name", "created_ms", "lb_version"});
      for (long long u = 1; u <= Users(n); ++u) users << std::make_tuple(u, "player" + std::to_string(u), 0, u);
      users.complete();
      pqxx::stream_to scores(tx, "scores", std::vector<std::string>{"user_id", "score", "reached_ms"});
      ForEachRow(n, [&](const BoardRow& r) { scores << std::make_tuple(r.user, r.score, r.reached); });
      scores.complete();
      tx.exec("SELECT setval('leaderboard_versions', (SELECT max(id) FROM users))");
      tx.exec("SELECT setval(pg_get_serial_sequence('users', 'id'), (SELECT max(id) FROM users))");
      tx.commit();
    }
    pqxx::nontransaction(conn).exec("VACUUM ANALYZE");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "filling PostgreSQL: %s\n", e.what());
    return false;
  }
  server::redis::Options redisOptions;
  redisOptions.address = services.redis()->address();
  redisOptions.password = services.redis()->password();
  redisOptions.timeoutMs = 60'000;
  server::redis::Pool pool(redisOptions);
  server::RedisRankIndex index(pool, "lunadrift");
  server::RankSync sync(*store.value(), index, server::RankSyncOptions{});
  return sync.CheckNow();
}

// The CPU seconds redis-server has used so far (user + system), -1 when it
// cannot be asked.
double RedisCpuSeconds(server::redis::Pool& pool) {
  auto info = pool.Run({"INFO", "cpu"});
  if (!info) return -1;
  double total = 0;
  for (const char* key : {"used_cpu_user:", "used_cpu_sys:"}) {
    const auto at = info.value().text.find(key);
    if (at == std::string::npos) return -1;
    total += std::strtod(info.value().text.c_str() + at + std::strlen(key), nullptr);
  }
  return total;
}

// Every thread of `pid` on `cpus` (its threads exist once it listens).
void Pin(pid_t pid, const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    sched_setaffinity(std::stoi(task.path().filename().string()), sizeof set, &set);
  }
}

std::vector<int> Cpus(int from, int count) {
  std::vector<int> cpus;
  for (int i = 0; i < count; ++i) cpus.push_back(from + i);
  return cpus;
}

// `clockMs`: the instances' clock, which the account signatures are timed by.
LoadFigures Run(const std::vector<int>& ports, const std::string& mode, int clients, double seconds,
                const std::string& prefix, std::int64_t clockMs) {
  testsupport::LoadOptions load;
  load.clockMs = clockMs;
  load.ports = ports;
  load.mode = mode;
  load.clients = clients;
  load.seconds = seconds;
  load.secretsFile = ServerProcess::SecretsPath();
  load.certificate = ServerProcess::CertificatePath();
  load.userPrefix = prefix;
  return testsupport::RunLoad(load);
}

std::map<std::string, std::string> ServerSettings(const Options& o) {
  return {{"threads", std::to_string(o.threads)},
          {"max_connections", "4096"},
          {"max_connections_per_address", "4096"},  // every client is on 127.0.0.1
          {"log_level", "warning"},
          {"postgres_pool_size", std::to_string(o.pool)},
          {"rate_limit_per_second", std::to_string(o.rateLimit)},
          {"rate_limit_burst", std::to_string(2 * o.rateLimit)}};
}

void Scale(const Options& o) {
  for (long long n : o.sizes) {
    for (Backend backend : {Backend::kSqlite, Backend::kPostgres}) {
      BackendServices services(backend, testsupport::PostgresServer::Options{true, 300});
      if (!services.ok()) {
        std::fprintf(stderr, "services: %s\n", services.log().c_str());
        return;
      }
      ServerProcess server(services.Settings(ServerSettings(o)));
      const auto t0 = std::chrono::steady_clock::now();
      const bool filled = backend == Backend::kSqlite ? FillSqlite(server.database(), n) : FillPostgres(services, n);
      if (!filled || !server.Start()) {
        std::fprintf(stderr, "cannot fill or start: %s\n", server.log().c_str());
        return;
      }
      const double loadS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const std::string name = std::string(backend == Backend::kSqlite ? "sqlite+memory" : "postgres+redis") +
                               ", " + std::to_string(n) + " kept scores";
      std::printf("# %s ready in %.0f s\n", name.c_str(), loadS);
      std::fflush(stdout);
      for (const char* mode : {"ranks", "page"}) {
        const LoadFigures f = Run({server.port()}, mode, 1, o.seconds, "scalecat", server.clock());
        testsupport::RecordFigures(f.Line(name + ", " + mode + ", 1 client"));
      }
    }
  }
}

void Instances(const Options& o) {
  const unsigned cores = std::thread::hardware_concurrency();
  const int most = *std::max_element(o.instances.begin(), o.instances.end());
  if (cores < static_cast<unsigned>(2 * most + 4)) {
    std::fprintf(stderr, "instances: %u cores are too few to pin %d instances to two cores each\n", cores, most);
    return;
  }
  BackendServices services(Backend::kPostgres, testsupport::PostgresServer::Options{true, 300});
  if (!services.ok() || !FillPostgres(services, o.board)) {
    std::fprintf(stderr, "services: %s\n", services.log().c_str());
    return;
  }
  // Instances on cores 0.., the clients (this process) on the last cores,
  // PostgreSQL and Redis wherever the scheduler puts them in between.
  const int clientCores = 4;
  cpu_set_t mine;
  CPU_ZERO(&mine);
  for (int c = static_cast<int>(cores) - clientCores; c < static_cast<int>(cores); ++c) CPU_SET(c, &mine);
  sched_setaffinity(0, sizeof mine, &mine);
  std::vector<std::unique_ptr<ServerProcess>> running;
  auto settings = services.Settings(ServerSettings(o));
  server::redis::Options redisOptions;
  redisOptions.address = services.redis()->address();
  redisOptions.password = services.redis()->password();
  server::redis::Pool redis(redisOptions);
  for (int count : o.instances) {
    while (static_cast<int>(running.size()) < count) {
      auto s = settings;
      if (!running.empty()) s["clock_file"] = (running.front()->dir() / "clock").string();
      running.push_back(std::make_unique<ServerProcess>(s));
      if (!running.back()->Start()) {
        std::fprintf(stderr, "cannot start an instance: %s\n", running.back()->log().c_str());
        return;
      }
      Pin(running.back()->pid(), Cpus(2 * (static_cast<int>(running.size()) - 1), 2));
    }
    std::vector<int> ports;
    for (auto& r : running) ports.push_back(r->port());
    const std::string name = "postgres+redis, " + std::to_string(count) + " instance" + (count > 1 ? "s" : "") +
                             " (2 cores each), " + std::to_string(o.board) + " kept scores";
    for (const char* mode : {"ranks", "page", "top", "mixed"}) {
      const double cpuBefore = RedisCpuSeconds(redis);
      const LoadFigures f = Run(ports, mode, 256, o.seconds, std::string("inst") + std::to_string(count) + mode[0],
                                running.front()->clock());
      const double cpu = RedisCpuSeconds(redis) - cpuBefore;
      char extra[64];
      std::snprintf(extra, sizeof extra, " redis_cpu_us_per_request=%.1f",
                    f.requests > 0 && cpuBefore >= 0 ? cpu * 1e6 / static_cast<double>(f.requests) : -1.0);
      testsupport::RecordFigures(f.Line(name + ", " + mode + ", 256 clients") + extra);
    }
  }
}

// " commits=N changes_per_commit=M sizes=le1:a,le2:b,..." from a metrics
// page; " (no group commits)" from a server that keeps no such figure.
std::string GroupSizes(const std::string& page) {
  std::istringstream in(page);
  std::string sizes;
  double sum = 0;
  double count = -1;
  double previous = 0;
  const std::string name = "lunadrift_storage_group_commit_changes";
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.rfind(' ');
    if (line.rfind(name, 0) != 0 || space == std::string::npos) continue;
    const double value = std::atof(line.c_str() + space + 1);
    if (line.rfind(name + "_bucket", 0) == 0) {
      const std::size_t le = line.find("le=\"") + 4;
      sizes += (sizes.empty() ? "le" : ",le") + line.substr(le, line.find('"', le) - le) + ":" +
               std::to_string(static_cast<long long>(value - previous));
      previous = value;
    } else if (line.rfind(name + "_sum", 0) == 0) {
      sum = value;
    } else if (line.rfind(name + "_count", 0) == 0) {
      count = value;
    }
  }
  if (count < 0) return " (no group commits)";
  char text[64];
  std::snprintf(text, sizeof text, " commits=%.0f changes_per_commit=%.1f", count, count > 0 ? sum / count : 0.0);
  return text + std::string(" sizes=") + sizes;
}

void Writes(const Options& o) {
  BackendServices services(Backend::kPostgres, testsupport::PostgresServer::Options{true, 300});
  if (!services.ok()) {
    std::fprintf(stderr, "services: %s\n", services.log().c_str());
    return;
  }
  auto settings = services.Settings(ServerSettings(o));
  settings["admin_port"] = "0";
  ServerProcess server(settings);
  if (!server.Start()) {
    std::fprintf(stderr, "cannot start an instance: %s\n", server.log().c_str());
    return;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores >= 8) {
    Pin(server.pid(), Cpus(0, 2));
    cpu_set_t mine;
    CPU_ZERO(&mine);
    for (int c = static_cast<int>(cores) - 4; c < static_cast<int>(cores); ++c) CPU_SET(c, &mine);
    sched_setaffinity(0, sizeof mine, &mine);
  }
  (void)Run({server.port()}, "setup", 16, 1, "writecat", server.clock());
  const LoadFigures f = Run({server.port()}, "updateScore", 16, o.seconds, "writecat", server.clock());
  const std::string page = testsupport::RawGet(server.adminPort(), "/metrics", {"", "", false, true}).body;
  testsupport::RecordFigures(f.Line("postgres+redis, 1 instance (2 cores), updateScore, 16 clients") +
                             GroupSizes(page));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  auto list = [](const char* text, auto& out) {
    out.clear();
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoll(item));
  };
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--sizes") {
      list(argv[i + 1], o.sizes);
    } else if (key == "--instances") {
      list(argv[i + 1], o.instances);
    } else if (key == "--seconds") {
      o.seconds = std::clamp(std::stod(argv[i + 1]), 1.0, 600.0);  // bounded, whatever was asked
    } else if (key == "--board") {
      o.board = std::stoll(argv[i + 1]);
    } else if (key == "--threads") {
      o.threads = std::clamp(std::stoi(argv[i + 1]), 1, 64);
    } else if (key == "--pool") {
      o.pool = std::clamp(std::stoi(argv[i + 1]), 1, 64);
    } else if (key == "--rate-limit") {
      o.rateLimit = std::max(0.0, std::stod(argv[i + 1]));
    } else if (key == "--part") {
      o.part = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (o.part == "scale" || o.part == "all") Scale(o);
  if (o.part == "instances" || o.part == "all") Instances(o);
  if (o.part == "writes" || o.part == "all") Writes(o);
  return 0;
}
