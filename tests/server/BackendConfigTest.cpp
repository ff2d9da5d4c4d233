// The config keys of the PostgreSQL and Redis back end.
#include <gtest/gtest.h>

#include "server/ServerConfig.h"
#include "server/redis/RedisClient.h"

namespace server {
namespace {

// Turns small config texts and address strings into settings and compares them field by field,
// with no server, database or Redis contacted. ParseConfig takes the text and the folder that
// relative paths are resolved against, and LoadConfig reads a real file. Both give a result that
// must be tested as true before value() is read; when it is false, error() holds the reason.
TEST(BackendConfigTest, PostgresqlNeedsADatabaseAndARedisAndKeepsPasswordsInFiles) {
  auto config = ParseConfig(
      "store = postgresql\npostgres_conninfo = host=/run/postgresql dbname=lunadrift user=lunadrift\n"
      "postgres_password_file = secrets/pg\nredis_address = unix:/run/redis/redis.sock\nredis_prefix = scores\n",
      "/srv/lunadrift");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config.value().store, "postgresql");
  EXPECT_EQ(config.value().postgresConninfo, "host=/run/postgresql dbname=lunadrift user=lunadrift");
  EXPECT_EQ(config.value().postgresPasswordFile, "/srv/lunadrift/secrets/pg");
  EXPECT_EQ(config.value().redisAddress, "unix:/run/redis/redis.sock");

  // A row pairs a text holding one mistake with the key its error must name. The first two ask for
  // PostgreSQL but leave out one of the two settings it depends on.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"store = postgresql\nredis_address = 127.0.0.1:6379\n", "postgres_conninfo"},
      {"store = postgresql\npostgres_conninfo = dbname=x\n", "redis_address"},
      {"redis_address = 127.0.0.1\n", "redis_address"},
      {"redis_address = localhost:99999\n", "redis_address"},
      {"redis_prefix = a{b}\n", "redis_prefix"},
      {"postgres_pool_size = 0\n", "postgres_pool_size"},
  };
  for (const auto& b : bad) {
    auto r = ParseConfig(b.text, "/");
    ASSERT_FALSE(r) << b.text;
    EXPECT_NE(r.error().find(b.error), std::string::npos) << r.error();
  }
}

TEST(BackendConfigTest, TheSampleConfigOfASharedInstanceIsValid) {
  auto config = LoadConfig(std::filesystem::path(LUNADRIFT_SOURCE_DIR) / "packaging/lunadrift-server-shared.conf");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config.value().store, "postgresql");
  EXPECT_EQ(config.value().proxyProtocolFrom, std::vector<std::string>{"127.0.0.1"});
  EXPECT_FALSE(config.value().postgresPasswordFile.empty());
  EXPECT_EQ(config.value().postgresConninfo.find("password"), std::string::npos) << "no password in the config";
}

TEST(BackendConfigTest, RedisAddresses) {
  // One Address is reused for the three forms, so after a parse the test reads just the fields
  // that form fills.
  redis::Address a;
  ASSERT_TRUE(redis::ParseAddress("127.0.0.1:6379", a));
  EXPECT_EQ(a.host, "127.0.0.1");
  EXPECT_EQ(a.port, 6379);
  ASSERT_TRUE(redis::ParseAddress("[::1]:7000", a));
  EXPECT_EQ(a.host, "::1");
  EXPECT_EQ(a.port, 7000);
  ASSERT_TRUE(redis::ParseAddress("unix:/tmp/r.sock", a));
  EXPECT_EQ(a.socketPath, "/tmp/r.sock");
  // Port 0, text after the digits and a missing colon after the bracket are refused, not trimmed
  // or defaulted.
  for (const char* bad : {"", "unix:", "host", ":6379", "host:0", "host:6379x", "[::1]6379"}) {
    EXPECT_FALSE(redis::ParseAddress(bad, a)) << bad;
  }
}

}  // namespace
}  // namespace server
