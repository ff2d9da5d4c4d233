// The config file and the rate limiter, both read without a running server.
#include <gtest/gtest.h>

#include "server/ServerConfig.h"
#include "server/http/RateLimiter.h"

namespace server {
namespace {

// Feeds config texts to ParseConfig and drives RateLimiter with invented times, so results depend
// on neither files nor the real clock. The config tests read value() after a success and error()
// after a refusal, where the message must point at the offending line or key. The limiter tests
// share one pattern: Take is called with an address and a time in milliseconds, and the sequence
// of verdicts shows what its bucket held. Because a bucket keeps state between calls, the order of
// the Take calls is part of what is tested.
TEST(ServerConfigTest, ReadsKeysResolvesPathsAndNamesBadLines) {
  auto config = ParseConfig(
      "# comment\n  port = 0\nthreads=3\ndatabase = data/scores.db\ntls_cert = /etc/x.crt\n"
      "rate_limit_per_second = 2.5\nlog_level = warning\n",
      "/srv/lunadrift");
  ASSERT_TRUE(config) << config.error();
  // Port 0 is a valid setting and must come back as 0, not be replaced by a default; 70000 in the
  // table below is out of range.
  EXPECT_EQ(config.value().port, 0);
  EXPECT_EQ(config.value().threads, 3);
  // The relative path is joined to the folder passed as second argument, while the absolute
  // tls_cert path below stays as written.
  EXPECT_EQ(config.value().database, "/srv/lunadrift/data/scores.db");
  EXPECT_EQ(config.value().tlsCert, "/etc/x.crt");
  EXPECT_EQ(config.value().rateLimitPerSecond, 2.5);
  EXPECT_EQ(config.value().listenAddress, "127.0.0.1") << "loopback unless a deployment says otherwise";

  // Duplicates are refused instead of letting the last one win, and the message gives both lines.
  // The retention rows probe below the range, above it and a fraction.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"port = 70000\n", "line 1"},
      {"\nnonsense = 1\n", "unknown key"},
      {"listen_address = not-an-ip\n", "listen_address"},
      {"store = mongodb\n", "store"},
      {"justtext\n", "key = value"},
      {"port = 1\nthreads = 2\nport = 2\n", "line 3: port is already set on line 1"},
      {"log_level = info # the default\n", "line 1: a comment after a value"},
      {"admin_port = -2\n", "admin_port"},
      {"admin_listen_address = localhost\n", "admin_listen_address"},
      {"ready_check_ms = 5\n", "ready_check_ms"},
      {"address_retention_days = 0\n", "address_retention_days"},
      {"address_retention_days = 3651\n", "address_retention_days"},
      {"address_retention_days = 7.5\n", "address_retention_days"},
  };
  for (const auto& b : bad) {
    auto r = ParseConfig(b.text, "/");
    ASSERT_FALSE(r) << b.text;
    EXPECT_NE(r.error().find(b.error), std::string::npos) << r.error();
  }
}

// Unlike port, the verifier key may appear repeatedly, but one build id may not be listed twice:
// "a /x" followed by "a /y" is refused.
TEST(ServerConfigTest, VerifiersAreOneLineEachBuildIdAndDefaultToThisBuilds) {
  auto listed = ParseConfig(
      "verifier = 1.0+abc.x86_64 bin/lunadrift-verify\nverifier = 0.9+old.x86_64   /opt/old/lunadrift-verify\n"
      "verify_scores_above = 0\nverify_cpu_limit_s = 0.5\n",
      "/srv/lunadrift");
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed.value().verifiers.size(), 2u);
  EXPECT_EQ(listed.value().verifiers[0].buildId, "1.0+abc.x86_64");
  EXPECT_EQ(listed.value().verifiers[0].path, "/srv/lunadrift/bin/lunadrift-verify");
  EXPECT_EQ(listed.value().verifiers[1].path, "/opt/old/lunadrift-verify");
  EXPECT_EQ(listed.value().verifyScoresAbove, 0) << "0: every score is checked";
  auto plain = ParseConfig("", "/");
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain.value().verifiers.size(), 1u) << "this build's id and the installed verifier";
  EXPECT_GT(plain.value().verifyScoresAbove, 0);

  for (const char* bad : {"verifier = onlyanid\n", "verifier = a /x\nverifier = a /y\n", "verify_cpu_limit_s = 0\n",
                          "verify_scores_above = -1\n", "verify_workers = -1\n"}) {
    EXPECT_FALSE(ParseConfig(bad, "/")) << bad;
  }
}

TEST(ServerConfigTest, TheDefaultDatabaseLivesBesideTheConfigAndAHashInsideAValueStays) {
  auto config = ParseConfig("redis_prefix = a#b\n", "/etc/lunadrift-server");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config.value().database, "/etc/lunadrift-server/lunadrift-scores.db")
      << "not the working directory, which is / under systemd";
  EXPECT_EQ(config.value().adminPort, -1) << "no admin listener unless asked for";
  EXPECT_EQ(config.value().adminListenAddress, "127.0.0.1");
}

TEST(RateLimiterTest, NewLimitsApplyToTheNextRequest) {
  RateLimiter limiter(0, 0);
  const Millis t = 1'000'000;
  EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
  // No time passes from here on, so the two allowed requests come from the new burst of 2, and the
  // request made while the limit was off costs nothing.
  limiter.SetLimits(1, 2);
  EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
  EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
  EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kLimitedFirst);
  limiter.SetLimits(0, 0);
  EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed) << "0 turns the limit off again";
}

TEST(RateLimiterTest, BucketPerAddressRefillsWithTheClock) {
  RateLimiter limiter(2, 3);  // 2 a second, 3 at once
  const Millis t = 1'000'000;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
  // The first refusal has its own verdict, so a caller can tell the start of a run of refusals
  // from its continuation.
  EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kLimitedFirst);
  EXPECT_EQ(limiter.Take("10.0.0.1", t), RateLimiter::Verdict::kLimited);
  EXPECT_EQ(limiter.Take("10.0.0.2", t), RateLimiter::Verdict::kAllowed) << "another client has its own bucket";
  // At 2 tokens a second, 500 ms give 2 * 0.5 = 1 token. That allowed request ends the run of
  // refusals, so the next refusal counts as a first one again.
  EXPECT_EQ(limiter.Take("10.0.0.1", t + 500), RateLimiter::Verdict::kAllowed) << "one token after half a second";
  EXPECT_EQ(limiter.Take("10.0.0.1", t + 500), RateLimiter::Verdict::kLimitedFirst);
  // A time before the last one neither refills the bucket nor starts a new run of refusals.
  EXPECT_EQ(limiter.Take("10.0.0.1", t - 60'000), RateLimiter::Verdict::kLimited) << "a clock going back";

  RateLimiter off(0, 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(off.Take("10.0.0.1", t), RateLimiter::Verdict::kAllowed);
}

TEST(RateLimiterTest, ManyAddressesStayBounded) {
  RateLimiter limiter(1, 1, 64);
  // One new address arrives per millisecond and a spent bucket needs 1000 ms to refill, so about
  // 1,000 are still short of their token at a time, far more than the limit of 64.
  for (int i = 0; i < 10'000; ++i) limiter.Take("addr" + std::to_string(i), i);
  // Still answers correctly for a fresh address after the sweeps.
  EXPECT_EQ(limiter.Take("fresh", 10'000), RateLimiter::Verdict::kAllowed);
  EXPECT_EQ(limiter.Take("fresh", 10'000), RateLimiter::Verdict::kLimitedFirst);
}

}  // namespace
}  // namespace server
