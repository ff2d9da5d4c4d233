/*
 * Starts a PostgreSQL and a Redis server for tests that ask for them and merges their addresses,
 * password files and pool sizes into a server's settings, while for SQLite it creates nothing and
 * hands the settings back unchanged.
 */
#include "tests/support/BackendServices.h"

namespace testsupport {

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
}

BackendServices::BackendServices(Backend backend, PostgresServer::Options postgres) : backend_(backend) {
  if (backend_ != Backend::kPostgres) return;
  postgres_ = std::make_unique<PostgresServer>(postgres);
  redis_ = std::make_unique<RedisServer>();
  // Redis is started only once PostgreSQL has. SQLite returned above, so ok_ keeps its initial
  // true there.
  ok_ = postgres_->Start() && redis_->Start();
}

std::string BackendServices::log() const {
  if (backend_ != Backend::kPostgres) return std::string();
  return "--- postgres ---\n" + postgres_->log() + "--- redis ---\n" + redis_->log();
}

std::map<std::string, std::string> BackendServices::Settings(std::map<std::string, std::string> settings) const {
  if (backend_ != Backend::kPostgres) return settings;
  // Defaults only: map insert skips a key already present, so a caller's redis_pool_size of "2"
  // stays "2".
  const std::map<std::string, std::string> shared = {
      {"store", "postgresql"},
      {"postgres_conninfo", postgres_->conninfo()},
      {"postgres_password_file", postgres_->passwordFile().string()},
      {"postgres_pool_size", "4"},
      {"redis_address", redis_->address()},
      {"redis_password_file", redis_->passwordFile().string()},
      {"redis_pool_size", "8"},
      {"rank_check_ms", "50"},
      {"rank_repair_after_ms", "300"},
  };
  // The test's own keys win.
  settings.insert(shared.begin(), shared.end());
  return settings;
}

}  // namespace testsupport
