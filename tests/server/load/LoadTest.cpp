// Load and fault tests of the score server on loopback, bounded in time and
// count. The short form (about 10 s of load each) runs in the normal suite;
// `make loadtest` runs the long form (60 s, PostgreSQL with fsync, a 10 s
// database outage, 1,000 rounds of each race) and collects the figures.
//
// None of them asserts a speed: they check that every answer is one of the
// endpoint's own or "Connection failed" (never a 5xx page or a hang), that
// no acknowledged upload is lost, and that every instance's board and each
// client's ranks agree with the store at the end.
#include <signal.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <latch>
#include <thread>

#include "protocol/TextForms.h"
#include "server/redis/RedisClient.h"
#include "server/store/PostgresStore.h"
#include "tests/server/load/Cluster.h"
#include "tests/support/RawHttps.h"
#include "tests/support/ServerProcess.h"

namespace servertest {
namespace {

using testsupport::FullLoadForm;
using testsupport::LoadFigures;
using testsupport::RecordFigures;
using testsupport::RunLoad;

double LoadSeconds() { return FullLoadForm() ? 60 : 10; }

// The long form runs only when asked (make loadtest sets LUNADRIFT_LOAD=1).
bool SkipLongFormUnlessAsked() {
  const char* asked = std::getenv("LUNADRIFT_LOAD");
  return FullLoadForm() && (asked == nullptr || std::string(asked) != "1");
}

#define SKIP_IF_NOT_ASKED() \
  if (SkipLongFormUnlessAsked()) GTEST_SKIP() << "the long form runs with make loadtest"

std::string Form() { return FullLoadForm() ? "full" : "short"; }

// Runs the load on a helper thread and `fault` on this one (the main
// thread: services it restarts must belong to it) `afterSeconds` into it.
LoadFigures RunLoadWithFault(const testsupport::LoadOptions& options, double afterSeconds,
                             const std::function<void()>& fault) {
  LoadFigures figures;
  std::thread load([&] { figures = RunLoad(options); });
  std::this_thread::sleep_for(std::chrono::duration<double>(afterSeconds));
  fault();
  load.join();
  return figures;
}

void ExpectClean(Cluster& cluster, const LoadFigures& f, const std::string& name) {
  RecordFigures(f.Line(name));
  ExpectServed(f);
  EXPECT_EQ(cluster.Lost(f), 0) << "acknowledged uploads missing from the store";
  cluster.ExpectBoardsAgree(f);
}

TEST(LoadTest, TwoThenFourInstancesOnOneDatabaseServeTheMixedLoad) {
  SKIP_IF_NOT_ASKED();
  Cluster cluster(Backend::kPostgres, FullLoadForm());
  ASSERT_TRUE(cluster.ok()) << cluster.log();
  ASSERT_TRUE(cluster.Grow(2)) << cluster.log();
  const LoadFigures two = RunLoad(cluster.Load(LoadSeconds()));
  ExpectClean(cluster, two, "postgres+redis, 2 instances, mixed (" + Form() + ")");
  EXPECT_EQ(two.transportErrors, 0);

  ASSERT_TRUE(cluster.Grow(4)) << cluster.log();
  auto options = cluster.Load(LoadSeconds());
  options.userPrefix = "loadcatb";  // new players beside the first run's
  const LoadFigures four = RunLoad(options);
  ExpectClean(cluster, four, "postgres+redis, 4 instances, mixed (" + Form() + ")");
  EXPECT_EQ(four.transportErrors, 0);
}

TEST(LoadTest, TheSqliteServerUnderTheSameLoad) {
  SKIP_IF_NOT_ASKED();
  Cluster cluster(Backend::kSqlite, false);
  ASSERT_TRUE(cluster.Grow(1)) << cluster.log();
  const LoadFigures f = RunLoad(cluster.Load(LoadSeconds()));
  ExpectClean(cluster, f, "sqlite, 1 process, mixed (" + Form() + ")");
  EXPECT_EQ(f.transportErrors, 0);
}

TEST(FaultTest, AnInstanceKilledUnderLoadLosesNoAcknowledgedWrite) {
  SKIP_IF_NOT_ASKED();
  Cluster cluster(Backend::kPostgres, FullLoadForm());
  ASSERT_TRUE(cluster.ok()) << cluster.log();
  const int instances = FullLoadForm() ? 4 : 2;
  ASSERT_TRUE(cluster.Grow(instances)) << cluster.log();
  std::chrono::steady_clock::time_point killedAt;
  const LoadFigures f = RunLoadWithFault(cluster.Load(LoadSeconds()), LoadSeconds() / 3, [&] {
    cluster.instance(1).Kill();
    killedAt = std::chrono::steady_clock::now();
  });
  ExpectClean(cluster, f, "postgres+redis, " + std::to_string(instances) + " instances, one SIGKILLed (" + Form() + ")");
  EXPECT_GT(f.transportErrors, 0) << "the killed instance's clients noticed";
  // Its clients moved on: every client gets uploads through after the kill.
  // Most did within the load; how many depends on the machine's speed, so
  // the rest upload once more now, on the instance that survived, and must
  // be acknowledged there.
  long long servedDuringLoad = 0;
  testsupport::GameConnection late(ServerProcess::CertificatePath(), ServerProcess::SecretsPath());
  late.SetClock([&] { return cluster.instance(0).clock(); });
  for (const auto& c : f.clients) {
    late.keys().Set(c.user, c.accountKey);
    if (std::any_of(c.acknowledgedAt.begin(), c.acknowledgedAt.end(), [&](auto t) { return t > killedAt; })) {
      ++servedDuringLoad;
      continue;
    }
    // Scores only grow, so this one enters the ten best.
    const double score = (c.acknowledged.empty() ? 0.0 : std::floor(c.acknowledged.back())) + 1e9;
    EXPECT_EQ(late.Call(cluster.instance(0).port(), protocol::Endpoint::kUpdateScore,
                        {c.user, protocol::FormatDouble(score)}),
              "1")
        << c.user;
  }
  RecordFigures("postgres+redis, one SIGKILLed (" + Form() + "): " + std::to_string(servedDuringLoad) + " of " +
                std::to_string(f.clients.size()) + " clients got an upload through on another instance within the load");
}

TEST(FaultTest, ADatabaseOutageAnswersConnectionFailedAndServiceResumesByItself) {
  SKIP_IF_NOT_ASKED();
  Cluster cluster(Backend::kPostgres, FullLoadForm());
  ASSERT_TRUE(cluster.ok()) << cluster.log();
  ASSERT_TRUE(cluster.Grow(2)) << cluster.log();
  const double outage = FullLoadForm() ? 10 : 3;
  std::chrono::steady_clock::time_point back;
  bool restarted = false;
  const LoadFigures f = RunLoadWithFault(cluster.Load(LoadSeconds()), LoadSeconds() / 4, [&] {
    cluster.services().postgres()->Stop();
    std::this_thread::sleep_for(std::chrono::duration<double>(outage));
    restarted = cluster.services().postgres()->Start();
    back = std::chrono::steady_clock::now();
  });
  ASSERT_TRUE(restarted) << cluster.services().postgres()->log();
  ExpectClean(cluster, f, "postgres+redis, 2 instances, database down " + std::to_string(static_cast<int>(outage)) +
                              " s (" + Form() + ")");
  EXPECT_GT(f.connectionFailed, 0);
  EXPECT_EQ(f.transportErrors, 0) << "the instances stayed up";
  long long resumed = 0;
  for (const auto& c : f.clients) {
    resumed += std::any_of(c.acknowledgedAt.begin(), c.acknowledgedAt.end(), [&](auto t) { return t > back; });
  }
  // On a slow machine the load may end before an instance has reconnected:
  // then each instance must take an upload within a minute of it.
  if (resumed == 0) {
    testsupport::GameConnection late(ServerProcess::CertificatePath(), ServerProcess::SecretsPath());
    late.SetClock([&] { return cluster.instance(0).clock(); });
    for (const auto& c : f.clients) late.keys().Set(c.user, c.accountKey);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::size_t i = 0; i < 2; ++i) {
      const auto& c = f.clients.at(i);
      const double score = (c.acknowledged.empty() ? 0.0 : std::floor(c.acknowledged.back())) + 1e9;
      std::string answer;
      while ((answer = late.Call(cluster.instance(i).port(), protocol::Endpoint::kUpdateScore,
                                 {c.user, protocol::FormatDouble(score)})) != "1" &&
             std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      EXPECT_EQ(answer, "1") << "instance " << i << " takes uploads again after the database came back";
    }
  }
}

TEST(FaultTest, AFlushedRedisIsRebuiltAndMatchesTheDatabaseExactly) {
  SKIP_IF_NOT_ASKED();
  Cluster cluster(Backend::kPostgres, FullLoadForm());
  ASSERT_TRUE(cluster.ok()) << cluster.log();
  ASSERT_TRUE(cluster.Grow(2)) << cluster.log();
  server::redis::Options options;
  options.address = cluster.services().redis()->address();
  options.password = cluster.services().redis()->password();
  server::redis::Pool redis(options);
  bool flushed = false;
  const LoadFigures f =
      RunLoadWithFault(cluster.Load(LoadSeconds()), LoadSeconds() / 2, [&] { flushed = redis.Run({"FLUSHALL"}).ok(); });
  ASSERT_TRUE(flushed);
  ExpectClean(cluster, f, "postgres+redis, 2 instances, Redis flushed (" + Form() + ")");
  const std::string rebuilt = "rebuilt the shared rank set";
  auto rebuiltIt = [&] {
    return cluster.instance(0).log().find(rebuilt) != std::string::npos ||
           cluster.instance(1).log().find(rebuilt) != std::string::npos;
  };
  // Within the load as a rule; a slow machine gets a minute more.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!rebuiltIt() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(rebuiltIt()) << "one of them rebuilt it";
}

// 500 connections that each send one header byte a second, held open for
// the whole test (the request timeout is longer), while a normal client
// asks every 100 ms: it is answered every time while all 500 are open.
TEST(FaultTest, ReloadsUnderKeepAliveLoadFailNoRequest) {
  SKIP_IF_NOT_ASKED();
  Cluster cluster(Backend::kSqlite, false);
  ASSERT_TRUE(cluster.Grow(1)) << cluster.log();
  ServerProcess& server = cluster.instance(0);
  const int reloads = FullLoadForm() ? 100 : 10;
  LoadFigures figures;
  std::thread load([&] { figures = RunLoad(cluster.Load(LoadSeconds())); });
  // Spread over the load's middle: the clients are connected and busy.
  const auto every = std::chrono::duration<double>(LoadSeconds() * 0.6 / reloads);
  std::this_thread::sleep_for(std::chrono::duration<double>(LoadSeconds() * 0.2));
  for (int i = 0; i < reloads; ++i) {
    server.Signal(SIGHUP);
    std::this_thread::sleep_for(every);
  }
  load.join();
  RecordFigures(figures.Line("sqlite, " + std::to_string(reloads) + " reloads under 256 keep-alive clients (" +
                             Form() + ")"));
  ExpectServed(figures);
  EXPECT_EQ(figures.transportErrors, 0);
  EXPECT_EQ(figures.connectionFailed, 0);
  EXPECT_EQ(figures.forbidden, 0);
  EXPECT_GT(figures.answered, 0);
  EXPECT_EQ(cluster.Lost(figures), 0);
  // Each signal reloaded (signals that arrive during a reload merge into
  // one, so at least one, at most all of them), and the server lives.
  const std::string log = server.log();
  std::size_t n = 0;
  for (std::size_t at = log.find("reloaded "); at != std::string::npos; at = log.find("reloaded ", at + 1)) ++n;
  EXPECT_GE(n, 1u) << log;
  EXPECT_LE(n, static_cast<std::size_t>(reloads));
  EXPECT_TRUE(server.running());
  EXPECT_EQ(log.find("reload refused"), std::string::npos) << log;
  // Under the tsan preset the server is instrumented too: a reload racing
  // the requests would show here.
  EXPECT_EQ(log.find("ThreadSanitizer"), std::string::npos) << log;
}

TEST(FaultTest, SlowlorisConnectionsDoNotStarveANormalClient) {
  SKIP_IF_NOT_ASKED();
  Cluster cluster(Backend::kPostgres, false, {{"request_timeout_ms", "600000"}, {"threads", "2"}});
  ASSERT_TRUE(cluster.ok()) << cluster.log();
  ASSERT_TRUE(cluster.Grow(1)) << cluster.log();
  ServerProcess& server = cluster.instance(0);

  namespace net = boost::asio;
  net::io_context io;
  net::ssl::context tls(net::ssl::context::tls_client);
  tls.set_verify_mode(net::ssl::verify_none);
  std::vector<std::unique_ptr<net::ssl::stream<net::ip::tcp::socket>>> slow;
  for (int i = 0; i < 500; ++i) {
    auto s = std::make_unique<net::ssl::stream<net::ip::tcp::socket>>(io, tls);
    boost::system::error_code ec;
    s->lowest_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port())}, ec);
    if (!ec) s->handshake(net::ssl::stream_base::client, ec);
    ASSERT_FALSE(ec) << "slow connection " << i << ": " << ec.message();
    slow.push_back(std::move(s));
  }
  const std::string header = "GET /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  std::atomic<bool> done{false};
  std::atomic<long long> sent{0};
  std::thread dripper([&] {
    for (std::size_t at = 0; !done; ++at) {
      const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      for (auto& s : slow) {
        boost::system::error_code ec;
        net::write(*s, net::buffer(&header[std::min(at, header.size() - 1)], 1), ec);
        if (!ec) ++sent;
      }
      while (!done && std::chrono::steady_clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Game normal(server);
  const int requests = FullLoadForm() ? 300 : 50;
  int answered = 0;
  double worstMs = 0;
  for (int i = 0; i < requests; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (normal.Version() == "1.0") ++answered;
    worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  done = true;
  dripper.join();
  EXPECT_EQ(answered, requests);
  // Every slow connection is still open: the normal client was not served
  // because they had timed out, but beside them.
  int open = 0;
  for (auto& s : slow) {
    boost::system::error_code ec;
    net::write(*s, net::buffer("x", 1), ec);
    if (!ec) ++open;
  }
  EXPECT_EQ(open, 500);
  RecordFigures("slowloris (" + Form() + "): 500 connections dripping one byte a second, " + std::to_string(requests) +
                " normal requests answered, worst " + std::to_string(static_cast<int>(worstMs)) + " ms");
}

// Two instances, two clients that send the same request at the same moment,
// one to each: exactly one wins, every round. The set-up goes the game's
// way; the two racing requests come from two threads with connections of
// their own.
class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SkipLongFormUnlessAsked()) GTEST_SKIP() << "the long form runs with make loadtest";
    ASSERT_TRUE(cluster.ok()) << cluster.log();
    ASSERT_TRUE(cluster.Grow(2)) << cluster.log();
    a = std::make_unique<Game>(cluster.instance(0));
    for (auto& racer : racers) racer.SetClock([this] { return cluster.instance(0).clock(); });
  }
  static int Rounds() { return FullLoadForm() ? 1000 : 100; }

  // The same endpoint at once on both instances; their answers.
  std::pair<std::string, std::string> Race(Endpoint endpoint, const std::vector<std::string>& onFirst,
                                           const std::vector<std::string>& onSecond) {
    std::latch start(3);
    std::string first;
    std::string second;
    std::thread ta([&] {
      start.arrive_and_wait();
      first = racers[0].Call(cluster.instance(0).port(), endpoint, onFirst);
    });
    std::thread tb([&] {
      start.arrive_and_wait();
      second = racers[1].Call(cluster.instance(1).port(), endpoint, onSecond);
    });
    start.arrive_and_wait();
    ta.join();
    tb.join();
    return {first, second};
  }
  std::pair<std::string, std::string> Race(Endpoint endpoint, const std::vector<std::string>& values) {
    return Race(endpoint, values, values);
  }
  static std::string Name(const char* stem, int round, char tail = 'a') {
    return stem + testsupport::LoadUser("", round) + tail;
  }

  Cluster cluster{Backend::kPostgres, false};
  std::unique_ptr<Game> a;
  testsupport::GameConnection racers[2] = {{ServerProcess::CertificatePath(), ServerProcess::SecretsPath()},
                                           {ServerProcess::CertificatePath(), ServerProcess::SecretsPath()}};
};

TEST_F(RaceTest, TheSameRenameOnTwoInstancesHasOneWinner) {
  int wins = 0;
  for (int r = 0; r < Rounds(); ++r) {
    const std::string from = Name("rnm", r);
    const std::string to = Name("rnm", r, 'b');
    ASSERT_EQ(a->UserName(from), "1");
    auto [x, y] = Race(Endpoint::kUsersList, {to, from});
    ASSERT_EQ((x == "1") + (y == "1"), 1) << "round " << r << ": " << x << " / " << y;
    ASSERT_TRUE(x == "-2" || y == "-2") << x << " / " << y;
    ++wins;
  }
  EXPECT_EQ(a->UserName(Name("rnm", 0)), "1") << "the old name is free again";
  RecordFigures("race (" + Form() + "): the same rename on two instances, " + std::to_string(wins) + " rounds, one winner each");
}

TEST_F(RaceTest, TheSameImportCodeOnTwoInstancesIsRedeemedOnce) {
  for (int r = 0; r < Rounds(); ++r) {
    const std::string user = Name("imp", r);
    ASSERT_EQ(a->UserName(user), "1");
    const std::string code = a->Export(user);
    ASSERT_EQ(code.size(), 12u) << code;
    auto [x, y] = Race(Endpoint::kImportBackup, {user, "", code});
    ASSERT_EQ((x.rfind("1\n", 0) == 0) + (y.rfind("1\n", 0) == 0), 1) << "round " << r << ": " << x << " / " << y;
    ASSERT_TRUE(x == "-1" || y == "-1") << x << " / " << y;
  }
  RecordFigures("race (" + Form() + "): the same import code on two instances, " + std::to_string(Rounds()) +
                " rounds, one winner each");
}

TEST_F(RaceTest, TheSameTreatCodeOnTwoInstancesIsGrantedOnce) {
  // The codes come straight from the store: an admin process a round is slow.
  server::PostgresStoreOptions options;
  options.pool.conninfo = cluster.services().postgres()->conninfo();
  options.pool.password = testsupport::ReadText(cluster.services().postgres()->passwordFile());
  options.pool.password.erase(options.pool.password.find_last_not_of('\n') + 1);
  auto store = server::PostgresStore::Open(options);
  ASSERT_TRUE(store) << store.error();
  for (int r = 0; r < Rounds(); ++r) {
    // Even rounds: the last use of a code, two players. Odd rounds: one
    // player twice, on a code with uses to spare.
    const bool samePlayer = r % 2 == 1;
    const std::string code = "RACE" + testsupport::LoadUser("", r) + "XXX";
    ASSERT_TRUE(store.value()->CreateTreatCode(
        server::TreatCode{code, 5, samePlayer ? 2 : 1, 0, 0, cluster.instance(0).clock() + kDay}).value());
    const std::string first = Name("trt", r);
    const std::string second = samePlayer ? first : Name("trt", r, 'b');
    ASSERT_EQ(a->UserName(first), "1");
    if (!samePlayer) {
      ASSERT_EQ(a->UserName(second), "1");
    }
    auto [x, y] = Race(Endpoint::kImportCollectibles, {first, code}, {second, code});
    ASSERT_EQ((x == "1\n5") + (y == "1\n5"), 1) << "round " << r << ": " << x << " / " << y;
    ASSERT_TRUE(x == "-1" || y == "-1") << x << " / " << y;
  }
  RecordFigures("race (" + Form() + "): the same treat code on two instances, " + std::to_string(Rounds()) +
                " rounds, one winner each");
}

// An idle keep-alive connection holds its TLS state and socket, not buffers
// of TLS records or of its last request: the server's resident memory grows
// by well under the 77 KiB a connection it took with Asio's TLS stream
// (README: lunadrift-server-held-bench gives the figure).
TEST(LoadTest, IdleConnectionsHoldNoBuffers) {
  SKIP_IF_NOT_ASKED();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory hides the server's";
#endif
  const int connections = FullLoadForm() ? 5000 : 400;
  ServerProcess server({{"max_connections", std::to_string(connections + 100)}, {"idle_timeout_ms", "600000"}});
  ASSERT_TRUE(server.Start()) << server.log();
  { testsupport::IdleTlsConnection warm(server.port(), "127.0.0.1"); }
  const long before = testsupport::ResidentKiB(server.pid());
  std::vector<std::unique_ptr<testsupport::IdleTlsConnection>> held;
  for (int i = 0; i < connections; ++i) {
    held.push_back(std::make_unique<testsupport::IdleTlsConnection>(server.port(), testsupport::SpreadAddress(i)));
    ASSERT_TRUE(held.back()->ok()) << i;
  }
  const double perConnection = static_cast<double>(testsupport::ResidentKiB(server.pid()) - before) / connections;
  RecordFigures("idle TLS connections (" + Form() + "): connections=" + std::to_string(connections) +
                " kib_each=" + std::to_string(perConnection));
  EXPECT_LT(perConnection, 40.0);
}

}  // namespace
}  // namespace servertest
