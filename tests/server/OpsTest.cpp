// What an operator runs the server with: health and readiness pages, the
// metrics page, reload on SIGHUP, the command line's own answers, and the
// faults that stop a start instead of serving "Connection failed".
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <fstream>
#include <regex>

#include "game/online/AcceptCertsWithKey.h"
#include "game/online/OnlineCheck.h"
#include "protocol/Secrets.h"
#include "server/telemetry/Metrics.h"
#include "server/ops/SecretsGenerate.h"
#include "server/store/Migrations.h"
#include "server/store/SqliteDb.h"
#include "tests/server/LiveServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RawHttps.h"

namespace servertest {
namespace {

using testsupport::RawGet;
using testsupport::RawHttpsOptions;

// Options for each request to the admin port. Requests to the public port go with the default
// options or with a copy whose verify is off.
const RawHttpsOptions kPlain{"", "", false, true};

// The number after `series ` on the metrics page, -1 when the series is absent.
double Metric(const std::string& page, const std::string& series) {
  // The newline before the series and the blank after it pin the match to a whole name at the
  // start of a line, so "lunadrift_ready" matches neither a longer name that begins the same way
  // nor a mention inside a help line.
  const std::size_t at = page.find("\n" + series + " ");
  if (at == std::string::npos) return -1;
  // Skips the newline, the series and the blank: "lunadrift_ready" has 15 characters, so the
  // number starts at `at` + 17. atof stops at the line's end. A series whose value is -1 reads the
  // same as an absent one.
  return std::atof(page.c_str() + at + series.size() + 2);
}

// Starts the server with a client budget that does not refill during a test: at 0.00001 tokens a
// second one token takes 100000 seconds, about 28 hours. So a test may count exactly which request
// is the first to be refused. Port 0 lets the system choose the admin port, which the tests read
// back with adminPort().
class OpsServerTest : public LiveServer {
 protected:
  // A budget of two requests per client, refilled once a day or so.
  OpsServerTest()
      : LiveServer({{"admin_port", "0"},
                    {"rate_limit_per_second", "0.00001"},
                    {"rate_limit_burst", "2"},
                    {"access_log", "access.log"}}) {}
  std::string Status(const std::string& target) { return RawGet(server.port(), target).status; }
  std::string MetricsPage() { return RawGet(server.adminPort(), "/metrics", kPlain).body; }
  // Waits (bounded) until the log holds `text` `count` times.
  bool LogShows(const std::string& text, std::size_t count = 1) {
    // Counts over the whole log since the start, as old lines stay in it. A caller that waits for
    // a repeated event therefore has to pass the running total, not 1. At least `count` is enough,
    // so further lines do not turn the wait into a failure.
    return Eventually([&] {
      const std::string log = server.log();
      std::size_t n = 0;
      for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
      return n >= count;
    });
  }
};

// The order of the requests carries the numbers checked below. Twenty health requests go first,
// then three getVersion calls against a budget of two, then one unknown path and one upload. The
// metrics page and the access log are read last, when all of these have been answered.
TEST_F(OpsServerTest, HealthPagesAreNeverLimitedNorCountedAndMetricsAreOnTheAdminListenerOnly) {
  ASSERT_GT(server.adminPort(), 0) << server.log();
  // Far past the client's budget of two: a balancer's checks come from one
  // address every second or two.
  for (int i = 0; i < 10; ++i) {
    const auto ready = RawGet(server.port(), "/readyz");
    ASSERT_EQ(ready.status, "HTTP/1.1 200 OK") << i;
    EXPECT_EQ(ready.body, "ready\n");
    EXPECT_EQ(Status("/healthz"), "HTTP/1.1 200 OK");
  }
  EXPECT_EQ(Status("/Lunadrift/getVersion.php?"), "HTTP/1.1 200 OK");
  EXPECT_EQ(Status("/Lunadrift/getVersion.php?"), "HTTP/1.1 200 OK");
  EXPECT_EQ(Status("/Lunadrift/getVersion.php?"), "HTTP/1.1 403 Forbidden") << "the health checks took none of the budget";
  EXPECT_EQ(Status("/metrics"), "HTTP/1.1 404 Not Found") << "the public listener does not show the figures";
  // The budget is spent by now, so this 403 comes from the rate limit although the hash is wrong
  // as well. It is the second refusal, after the third getVersion, in the rate_limit figure of 2
  // checked below. The 404 before it is not among them.
  EXPECT_EQ(Status("/Lunadrift/updateScore.php?name=a&score=1&hash=00"), "HTTP/1.1 403 Forbidden");

  EXPECT_EQ(RawGet(server.adminPort(), "/readyz", kPlain).status, "HTTP/1.1 200 OK");
  EXPECT_EQ(RawGet(server.adminPort(), "/healthz", kPlain).status, "HTTP/1.1 200 OK");
  EXPECT_EQ(RawGet(server.adminPort(), "/Lunadrift/getVersion.php?", kPlain).status, "HTTP/1.1 404 Not Found")
      << "the admin listener serves no player";
  const std::string page = MetricsPage();
  EXPECT_EQ(Metric(page, "lunadrift_answers_total{endpoint=\"getVersion\",class=\"ok\"}"), 2) << page;
  EXPECT_EQ(Metric(page, "lunadrift_answers_total{endpoint=\"getVersion\",class=\"forbidden\"}"), 1) << page;
  // Refused requests count as requests too: 2 ok and 1 forbidden make 3. The duration count below
  // is 3 for the same reason.
  EXPECT_EQ(Metric(page, "lunadrift_requests_total{endpoint=\"getVersion\"}"), 3) << "health checks are not players";
  EXPECT_EQ(Metric(page, "lunadrift_refused_total{reason=\"rate_limit\"}"), 2) << page;
  EXPECT_EQ(Metric(page, "lunadrift_answers_total{endpoint=\"other\",class=\"not_found\"}"), 1) << page;
  EXPECT_EQ(Metric(page, "lunadrift_request_duration_seconds_count{endpoint=\"getVersion\"}"), 3) << page;
  EXPECT_EQ(Metric(page, "lunadrift_ready"), 1) << page;
  EXPECT_EQ(Metric(page, "lunadrift_rank_index_scores"), 0) << page;
  // The number of open connections depends on how fast earlier ones were closed, so only its
  // presence is checked: an absent series would read as -1.
  EXPECT_GE(Metric(page, "lunadrift_connections_open"), 0) << page;
  EXPECT_NE(page.find("lunadrift_build_info{version=\""), std::string::npos) << page;
  // Histogram buckets are cumulative, so the +Inf bucket holds every observation and has to equal
  // the count of 3 above.
  EXPECT_NE(page.find("lunadrift_request_duration_seconds_bucket{endpoint=\"getVersion\",le=\"+Inf\"} 3"),
            std::string::npos)
      << page;

  // One line a request, beside the config; never a query or a hash.
  const std::string access = testsupport::ReadText(server.dir() / "access.log");
  // regex_match has to cover the whole line, so a query, a hash or any other extra field after the
  // duration makes the line fail, not only the words searched for further down.
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 (getVersion|updateScore|other) (ok|forbidden|not_found) \d+\.\d{3}ms)");
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = access.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(access.substr(at, nl - at));
    EXPECT_TRUE(std::regex_match(lines.back(), line)) << lines.back();
  }
  // Three getVersion, one "other" for the /metrics path and one updateScore make 5. The twenty
  // health checks and the requests to the admin listener leave no line.
  EXPECT_EQ(lines.size(), 5u) << access;
  EXPECT_EQ(access.find("hash"), std::string::npos) << access;
  EXPECT_EQ(access.find("score="), std::string::npos) << access;
}

// One good reload is followed by three bad ones. After each signal the test waits for the log line
// that ends that reload before it looks at the server or changes the config again, because the
// signal is handled at some later moment and the file is read only then.
TEST_F(OpsServerTest, SighupTakesNewLimitsAndCertificateAndABadFileKeepsTheOldSettings) {
  const std::string before = RawGet(server.port(), "/healthz").certificate;
  ASSERT_FALSE(before.empty());
  // A renewed certificate for the same key, as a rotation keeps the key the
  // game pins.
  const auto renewed = server.dir() / "renewed.crt";
  // Signs a new certificate with the key the server already uses, so tls_key can stay as it is and
  // only tls_cert changes in the config.
  ASSERT_EQ(testsupport::RunChild({"/usr/bin/openssl", "req", "-x509", "-new", "-key", ServerProcess::KeyPath().string(),
                                   "-subj", "/CN=127.0.0.1", "-days", "30", "-out", renewed.string()},
                                  server.dir() / "openssl.log"),
            0);
  server.Configure({{"tls_cert", renewed.string()}, {"rate_limit_burst", "1000"}, {"rate_limit_per_second", "100"}});
  server.Signal(SIGHUP);
  ASSERT_TRUE(LogShows("reloaded ")) << server.log();
  EXPECT_NE(server.log().find("rate_limit_burst 2 -> 1000"), std::string::npos) << server.log();
  RawHttpsOptions anyCert;
  anyCert.verify = false;  // the renewed certificate is not the one the test trusts
  const auto after = RawGet(server.port(), "/Lunadrift/getVersion.php?", anyCert);
  EXPECT_NE(after.certificate, before) << "a new connection gets the renewed certificate";
  // With the request above these are six getVersion calls, more than the two that the old budget
  // allowed, so they pass only if the new limits are in force.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(RawGet(server.port(), "/Lunadrift/getVersion.php?", anyCert).status, "HTTP/1.1 200 OK") << i;
  }

  // Each of these is refused as a whole; the server goes on as before.
  const std::vector<std::map<std::string, std::string>> bad = {
      {{"rate_limit_burst", "lots"}},
      {{"tls_key", (server.dir() / "missing.key").string()}},
      {{"rate_limit_burst", "3"}, {"port # the public one", "443"}},
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    server.Configure(bad[i]);
    server.Signal(SIGHUP);
    // Refusals of earlier rounds are still in the log, so round i waits for i + 1 of them. Waiting
    // for one would succeed at once in the second round, before the server had read the new file.
    ASSERT_TRUE(LogShows("reload refused", i + 1)) << i << "\n" << server.log();
    // Puts back what the bad cases changed, so that the next round fails for its own fault alone.
    // No signal is sent here, which keeps the reload counters below at one success and three
    // failures. The last bad case also holds a valid burst of 3, which must not be taken on its
    // own.
    server.Configure({{"rate_limit_burst", "1000"}, {"tls_key", ServerProcess::KeyPath().string()},
                      {"port # the public one", ""}});
  }
  EXPECT_EQ(RawGet(server.port(), "/Lunadrift/getVersion.php?", anyCert).status, "HTTP/1.1 200 OK");
  // The certificate has to be the renewed one still: a refused reload goes back to the settings of
  // the last good reload, not to those of the start.
  EXPECT_EQ(RawGet(server.port(), "/healthz", anyCert).certificate, after.certificate);
  const std::string page = MetricsPage();
  EXPECT_EQ(Metric(page, "lunadrift_reloads_total"), 1) << page;
  EXPECT_EQ(Metric(page, "lunadrift_reload_failures_total"), 3) << page;
  EXPECT_TRUE(server.running());
}

// Readiness follows the SQLite file: each fault answers 503 while it lasts
// and 200 once it is mended, each within the readiness period and a probe.
TEST(ReadinessTest, FollowsALockedAndAMissingDatabase) {
  // Two different faults are made in turn, and each is mended and seen as mended before the next,
  // so that every 503 has one cause. The reason in the page or the log tells the two apart.
  ServerProcess server(std::map<std::string, std::string>{{"admin_port", "0"}});
  ASSERT_TRUE(server.Start()) << server.log();
  // Polls the page until its status line equals `status`, for up to 20 seconds. The answer follows
  // a periodic check, so it lags behind the fault and a single request right after a change could
  // still show the old state.
  auto readyIs = [&](const std::string& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (RawGet(server.port(), "/readyz").status == status) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(readyIs("HTTP/1.1 200 OK")) << server.log();
  {
    server::sqlite::Connection other(server.database(), server::sqlite::OpenOptions{false, false, 1000});
    // An exclusive transaction keeps every other connection from writing. It stays open until the
    // ROLLBACK below, so the page fetched after the wait still shows the reason for this fault.
    other.Exec("BEGIN EXCLUSIVE");
    EXPECT_TRUE(readyIs("HTTP/1.1 503 Service Unavailable")) << server.log();
    const auto page = RawGet(server.port(), "/readyz");
    EXPECT_NE(page.body.find("cannot take a change"), std::string::npos) << page.body;
    other.Exec("ROLLBACK");
  }
  EXPECT_TRUE(readyIs("HTTP/1.1 200 OK")) << server.log();

  const auto aside = server.dir() / "aside.db";
  // A process that holds a file open keeps it across a rename, so a server that only tried its
  // open connection could miss this. The 503 has to come from a look at the path, and the log
  // below names the database file for this outage.
  std::filesystem::rename(server.database(), aside);
  EXPECT_TRUE(readyIs("HTTP/1.1 503 Service Unavailable")) << server.log();
  // Liveness stays apart from readiness: a process that cannot reach its database is still alive,
  // and /healthz goes on saying so.
  EXPECT_EQ(RawGet(server.port(), "/healthz").status, "HTTP/1.1 200 OK") << "alive all the same";
  std::filesystem::rename(aside, server.database());
  EXPECT_TRUE(readyIs("HTTP/1.1 200 OK")) << server.log();
  // Logged once at the start of each outage and once at its end.
  const std::string log = server.log();
  EXPECT_NE(log.find("not ready: the database cannot take a change"), std::string::npos) << log;
  EXPECT_NE(log.find("not ready: the database file"), std::string::npos) << log;
  EXPECT_NE(log.find("ready again after"), std::string::npos) << log;

  EXPECT_EQ(server.Stop(), 0);
}

// While the board loads (held by the test hook after its read began) the
// server answers getVersion and takes uploads at once; ranks and pages
// answer "Connection failed", the web board is 503, /readyz says why and
// /healthz is fine. Once the load is in, the upload made meanwhile is on
// the board once.
TEST(ReadinessTest, ServesWritesWhileTheRankIndexLoads) {
  // The first run fills the store with two scores, 700 and 500, and registers latecat1. Only the
  // second run is held while it loads, so its load has something to read and the uploads made
  // meanwhile can be told from it.
  ServerProcess server(std::map<std::string, std::string>{{"admin_port", "0"}});
  ASSERT_TRUE(server.Start()) << server.log();
  {
    Game game(server);
    for (const char* name : {"tabbycat", "calico77", "latecat1"}) ASSERT_EQ(game.UserName(name), "1");
    ASSERT_EQ(game.Upload("tabbycat", 700), "1");
    ASSERT_EQ(game.Upload("calico77", 500), "1");
  }
  ASSERT_EQ(server.Stop(), 0);
  const auto hold = server.dir() / "hold-rank-load";
  // The file has to exist and the variable has to be set before Start(), since a child process
  // gets its environment when it is started. The load goes on once the file is removed further
  // down.
  std::ofstream(hold) << "held\n";
  server.SetEnvironment("LUNADRIFT_HOLD_RANK_LOAD", hold.string());
  ASSERT_TRUE(server.Start()) << server.log();
  // Game takes the server's address when it is made, so each run of the server gets a Game of its
  // own.
  Game game(server);

  EXPECT_EQ(game.Call(Endpoint::kGetVersion, {}), "1.0");
  EXPECT_EQ(game.Upload("latecat1", 600), "1") << "a write during the load";
  EXPECT_EQ(game.Upload("tabbycat", 900), "1");
  EXPECT_EQ(game.Page(0), "Connection failed");
  EXPECT_EQ(game.Ranks(600, 600, "latecat1"), "Connection failed");
  EXPECT_EQ(game.RankOne(600, "latecat1"), "Connection failed");
  const auto ready = RawGet(server.port(), "/readyz");
  EXPECT_EQ(ready.status, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(ready.body, "not ready: rank index loading\n");
  EXPECT_EQ(RawGet(server.port(), "/healthz").status, "HTTP/1.1 200 OK");
  EXPECT_EQ(RawGet(server.port(), "/leaderboard").status, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(RawGet(server.port(), "/player/tabbycat").status, "HTTP/1.1 503 Service Unavailable");
  const std::string metrics = RawGet(server.adminPort(), "/metrics", kPlain).body;
  EXPECT_EQ(Metric(metrics, "lunadrift_ready"), 0) << metrics;
  // While the board loads, the figure is not 0, which would look like an empty board. Metric()
  // gives -1 here both for an absent series and for a value of -1.
  EXPECT_EQ(Metric(metrics, "lunadrift_rank_index_scores"), -1) << metrics;

  std::filesystem::remove(hold);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Removing the file only lets the load go on; the page keeps answering "Connection failed" until
  // it is done. The deadline makes a load that does not end fail in the comparison below instead
  // of hanging the test.
  while (game.Page(0) == "Connection failed" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Holds the two scores read by the load, 700 and 500, and the two uploaded during it, 900 and
  // 600, each once and highest first. An upload that was both read from the store and added on its
  // own would show twice and make the count more than 4.
  EXPECT_EQ(game.Page(0), "4\ntabbycat\t900\ntabbycat\t700\nlatecat1\t600\ncalico77\t500") << server.log();
  // 900 and 700 are above 600, so latecat1 is third for both scores.
  EXPECT_EQ(game.Ranks(600, 600, "latecat1"), "3\t3");
  // The 2 is what the store held when the load began; the uploads made during the load are not in
  // it.
  EXPECT_NE(server.log().find("rank index loading up to 2 kept scores while serving"), std::string::npos)
      << server.log();
  EXPECT_EQ(server.Stop(), 0);
}

// With several instances readiness follows PostgreSQL and Redis: 503 while
// either is stopped, 200 again once it is back.
class SharedReadinessTest : public BackendServer {};

// Redis is started again and readiness is back before PostgreSQL is stopped, so each 503 has a
// single cause. The body is checked for "Redis" while only Redis is down.
TEST_P(SharedReadinessTest, FollowsPostgresAndRedis) {
  auto readyIs = [&](const std::string& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (RawGet(server.port(), "/readyz").status == status) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(readyIs("HTTP/1.1 200 OK")) << server.log();
  services.redis()->Stop();
  EXPECT_TRUE(readyIs("HTTP/1.1 503 Service Unavailable")) << server.log();
  EXPECT_NE(RawGet(server.port(), "/readyz").body.find("Redis"), std::string::npos);
  ASSERT_TRUE(services.redis()->Start());
  EXPECT_TRUE(readyIs("HTTP/1.1 200 OK")) << server.log();
  ASSERT_TRUE(services.postgres()->Stop());
  EXPECT_TRUE(readyIs("HTTP/1.1 503 Service Unavailable")) << server.log();
  ASSERT_TRUE(services.postgres()->Start());
  EXPECT_TRUE(readyIs("HTTP/1.1 200 OK")) << server.log();
}

// Runs on PostgreSQL only, as the test stops and starts the two services of that back end.
INSTANTIATE_TEST_SUITE_P(Backends, SharedReadinessTest, ::testing::Values(Backend::kPostgres),
                         testsupport::BackendName);

// SIGTERM with drain_ms: not ready from the signal on, still serving until
// the drain time is over, then a clean stop.
TEST(ReadinessTest, DrainsAfterSigterm) {
  // The two requests after the loop have to arrive within the 3000 ms of draining, or the server
  // would be gone. They are the point of the test: not ready, yet still serving.
  ServerProcess server(std::map<std::string, std::string>{{"drain_ms", "3000"}});
  ASSERT_TRUE(server.Start()) << server.log();
  ASSERT_EQ(RawGet(server.port(), "/readyz").status, "HTTP/1.1 200 OK");
  server.Signal(SIGTERM);
  std::string status;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A 200 is tolerated at first, because the signal may not have been handled yet when the request
  // arrives. The loop does not pause, so the change is seen early and most of the drain time is
  // left for the checks below.
  while ((status = RawGet(server.port(), "/readyz").status) == "HTTP/1.1 200 OK" &&
         std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_EQ(status, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(RawGet(server.port(), "/readyz").body, "not ready: draining for a stop\n");
  EXPECT_EQ(RawGet(server.port(), "/Lunadrift/getVersion.php?").status, "HTTP/1.1 200 OK")
      << "players are still served while the balancer catches up";
  EXPECT_EQ(server.Stop(), 0) << server.log();
}

struct CommandRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the server's program through a shell and gives back its exit code and its two streams. The
// shell opens the files `out` and `err` in `dir` as the user in `as`, so that user must be able to
// write them. Each call overwrites both files, which is why they are read before it returns.
CommandRun RunServer(const std::vector<std::string>& args, const std::filesystem::path& dir,
              const std::optional<testsupport::RunAs>& as = std::nullopt) {
  std::vector<std::string> argv = {ServerProcess::Executable().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // stdout and stderr apart: a shell wrapper keeps this to one child.
  std::string line;
  // Single quotes keep blanks and special characters of an argument from the shell, so an argument
  // must not hold a single quote itself. The output paths are joined below without quotes, so
  // `dir` must hold no blank.
  for (const auto& a : argv) line += "'" + a + "' ";
  CommandRun run;
  run.code = testsupport::RunChild({"/bin/sh", "-c", line + ">" + (dir / "out").string() + " 2>" + (dir / "err").string()},
                                   dir / "sh.log", as);
  run.out = testsupport::ReadText(dir / "out");
  run.err = testsupport::ReadText(dir / "err");
  return run;
}

TEST(ServerCommandLineTest, HelpVersionAndCheckConfigAnswerOnStdout) {
  // This server is not started. It serves for its folder, its config file and the path where a
  // database would be, so the last check can show that none of the runs made one.
  ServerProcess server;
  const auto dir = server.dir();
  for (const char* flag : {"--help", "-h"}) {
    const CommandRun help = RunServer({flag}, dir);
    EXPECT_EQ(help.code, 0) << flag;
    EXPECT_NE(help.out.find("usage: lunadrift-server"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
  }
  const CommandRun version = RunServer({"--version"}, dir);
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("lunadrift-server [0-9][0-9.]* \\(build [0-9a-f]+\\)\n")))
      << version.out;
  // Exit 2 stands for wrong usage and 1 for a fault found while running, a difference the admin
  // and secrets tests rely on as well.
  EXPECT_EQ(RunServer({"--frobnicate"}, dir).code, 2);

  const CommandRun good = RunServer({"--config", server.configPath().string(), "--check-config"}, dir);
  EXPECT_EQ(good.code, 0) << good.out << good.err;
  EXPECT_EQ(good.out.rfind("config OK: ", 0), 0u) << good.out;

  // Each: one line naming the problem, exit 1, no database made.
  const struct {
    std::map<std::string, std::string> changes;
    const char* says;
  } bad[] = {
      {{{"tls_key", (dir / "none.key").string()}}, "TLS private key"},
      {{{"tls_cert", (dir / "none.crt").string()}}, "TLS certificate"},
      {{{"secrets_file", (dir / "none.env").string()}}, "secrets"},
      {{{"admin_port", "65536"}}, "admin_port"},
      {{{"admin_listen_address", "localhost:9000"}}, "admin_listen_address"},
      {{{"ready_check_ms", "0"}}, "ready_check_ms"},
      {{{"log_level", "info # the default"}}, "comment after a value"},
  };
  for (const auto& b : bad) {
    server.Configure(b.changes);
    const CommandRun check = RunServer({"--config", server.configPath().string(), "--check-config"}, dir);
    EXPECT_NE(check.code, 0) << b.says;
    EXPECT_NE((check.out + check.err).find(b.says), std::string::npos) << check.out << check.err;
    // Newlines are counted over both streams together, so one line in each would already be too
    // much.
    EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n') + std::count(check.err.begin(), check.err.end(), '\n'),
              1)
        << check.out << check.err;
    std::map<std::string, std::string> undo;
    for (const auto& [k, v] : b.changes) undo[k] = "";
    // The loop above blanks each changed key, but the server needs these four to have a value, so
    // they are set after it. For the tls_key case the map first holds an empty tls_key and then
    // the real path. Without the undo, the next case would complain about this one's fault too.
    undo["tls_key"] = ServerProcess::KeyPath().string();
    undo["tls_cert"] = ServerProcess::CertificatePath().string();
    undo["secrets_file"] = ServerProcess::SecretsPath().string();
    undo["log_level"] = "info";
    server.Configure(undo);
  }
  EXPECT_FALSE(std::filesystem::exists(server.database()));
}

// Faults that no retry mends stop the start with one line and exit 1,
// instead of an instance that looks alive and answers "Connection failed".
TEST(StartFaultTest, ANewerSchemaOrAMissingKeyStopsTheStart) {
  {
    ServerProcess server;
    {
      // Opening the path makes the database file, and user_version is where its schema version is
      // kept. The inner block closes the connection before the server starts, so the start fails
      // because of the version and not because of a lock.
      server::sqlite::Connection db(server.database(), server::sqlite::OpenOptions{});
      db.Exec("PRAGMA user_version = 999");
    }
    EXPECT_FALSE(server.Start());
    EXPECT_NE(server.log().find("cannot start: "), std::string::npos) << server.log();
    EXPECT_NE(server.log().find("is newer than this server's"), std::string::npos) << server.log();
  }
  {
    ServerProcess server(std::map<std::string, std::string>{{"tls_key", "/nonexistent/server.key"}});
    EXPECT_FALSE(server.Start());
    EXPECT_NE(server.log().find("cannot start: TLS private key"), std::string::npos) << server.log();
  }
}

// The server's user cannot write a database another user made (an admin
// command run as root before the first start, say): the start stops and
// says so. Needs two users: as root the server runs as the tests' service
// account; as anyone else the test cannot make a file it may not write.
TEST(StartFaultTest, ADatabaseTheServersUserCannotWriteStopsTheStart) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  std::string error;
  const auto account = testsupport::ServiceAccount(error);
  ASSERT_TRUE(account) << error;
  if (!testsupport::OthersCanRun(ServerProcess::Executable())) {
    GTEST_SKIP() << "the service account cannot reach the server in this build tree (a private folder above it)";
  }
  const auto dir = testsupport::MakeTempDir("lunadrift-ops");
  // The certificate, the key and the secrets are copied and given to the service account, so the
  // server can read all of them. The database is then the only file it may not use, and the start
  // cannot fail earlier for another reason.
  for (const auto& [from, to] : {std::pair{ServerProcess::CertificatePath(), "server.crt"},
                                 std::pair{ServerProcess::KeyPath(), "server.key"},
                                 std::pair{ServerProcess::SecretsPath(), "secrets.env"}}) {
    std::filesystem::copy_file(from, dir / to);
    ASSERT_EQ(chown((dir / to).c_str(), account->uid, account->gid), 0);
  }
  {
    std::ofstream(dir / "server.conf") << "port = 0\ntls_cert = server.crt\ntls_key = server.key\n"
                                          "secrets_file = secrets.env\ndatabase = scores.db\n";
    server::sqlite::Connection db(dir / "scores.db", server::sqlite::OpenOptions{});
  }
  chmod((dir / "scores.db").c_str(), 0600);  // root's, as a root-run admin command left it
  // The folder belongs to the service account while scores.db in it stays root's with mode 0600.
  // The account also needs the folder because RunServer's shell writes its output files there as
  // that user.
  ASSERT_EQ(chown(dir.c_str(), account->uid, account->gid), 0);
  ASSERT_EQ(chown((dir / "server.conf").c_str(), account->uid, account->gid), 0);
  const CommandRun run = RunServer({"--config", (dir / "server.conf").string()}, dir, account);
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_NE(run.err.find("cannot start: the database file"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cannot be read and written by this user"), std::string::npos) << run.err;
  std::filesystem::remove_all(dir);
}

// Admin commands take the database as the server left it: they never make
// one (as another user than the server's, say) and never migrate one (a
// newer binary's admin on a live database).
TEST(AdminSchemaTest, AdminRefusesAMissingOrUnmigratedDatabaseAndChangesNothing) {
  // Goes through three states of the database: missing, with a schema too old or too new, and made
  // by the server. In the first two, admin has to fail and leave the disk as it was.
  ServerProcess server;
  const auto missing = server.Admin({"stats"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("no database at"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(server.database()));

  const struct {
    int schema;
    const char* says;
  } bad[] = {{1, "is older than this program's"}, {999, "is newer than this program's"}};
  for (const auto& b : bad) {
    {
      // Opening makes the file anew in each round, and the block closes it again so that admin
      // meets no other connection. The connection opened after the admin run only reads the
      // version back.
      server::sqlite::Connection db(server.database(), server::sqlite::OpenOptions{});
      db.Exec(("PRAGMA user_version = " + std::to_string(b.schema)).c_str());
    }
    const auto run = server.Admin({"ban", "SomeCat12"});
    EXPECT_NE(run.exitCode, 0) << b.schema;
    EXPECT_NE(run.err.find(b.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    server::sqlite::Connection db(server.database(), server::sqlite::OpenOptions{});
    EXPECT_EQ(server::sqlite::SchemaVersion(db), b.schema) << "left as it was";
    std::filesystem::remove(server.database());
  }
  // The files of those stand-ins are gone on purpose: a fresh start, as if
  // none had been there (the marker says a database once was).
  for (const auto& entry : std::filesystem::directory_iterator(server.dir())) {
    if (entry.path().filename().string().rfind(".scores.db", 0) == 0) std::filesystem::remove(entry.path());
  }
  // Once the server has made it, admin works on it.
  ASSERT_TRUE(server.Start()) << server.log();
  EXPECT_EQ(server.Admin({"stats"}).exitCode, 0);
  EXPECT_EQ(server.Admin({"version", "show"}).out, "not set: getVersion answers the server's default_version\n");
  ASSERT_EQ(server.Admin({"version", "set", "1.2"}).exitCode, 0);
  EXPECT_EQ(server.Admin({"version", "show"}).out, "1.2\n");
  EXPECT_EQ(server.Admin({"version", "show", "extra"}).exitCode, 2);
}

// What a deployment makes before its release build: the files load as the
// server and the build read them, the key's fingerprint is the one the
// game's --check-online prints, and nothing is ever overwritten.
TEST(SecretsGenerateTest, MakesLoadableSecretsKeyAndCertificateOnceAndNeverOverwrites) {
  // The order matters: the files are made once and checked, then used by the release build's own
  // script and by the server, and only then is the same command run again to show that it refuses
  // and changes nothing.
  ServerProcess server;
  const auto dir = server.dir() / "etc";
  const CommandRun made = RunServer({"secrets", "generate", dir.string()}, server.dir());
  ASSERT_EQ(made.code, 0) << made.err;
  struct stat st {};
  ASSERT_EQ(stat((dir / "secrets.env").c_str(), &st), 0);
  // The mask drops the file type bits, so the comparison is with the permission bits alone: read
  // and write for the owner and nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir / "server.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto secrets = protocol::LoadSecretsFile(dir / "secrets.env");
  ASSERT_TRUE(secrets) << secrets.error();
  const std::string fingerprint =
      server::ops::CertificateKeyFingerprint(testsupport::ReadText(dir / "server.crt"));
  EXPECT_NE(made.out.find("key fingerprint (SHA-256): " + fingerprint + "\n"), std::string::npos) << made.out;
  const std::string text = testsupport::ReadText(dir / "secrets.env");
  // Takes the first 50 characters after the first equals sign of the file and looks for them in
  // what the command printed.
  EXPECT_EQ(made.out.find(text.substr(text.find('=') + 1, 50)), std::string::npos) << "no secret is printed";

  // The game's password key: one line the build's own checks take, unlike
  // every request secret, never printed.
  ASSERT_EQ(stat((dir / "password.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string key = testsupport::ReadText(dir / "password.key");
  // The class takes '!', then '#' to '[', then ']' to '~'. This is printable ASCII without the
  // blank, the double quote and the backslash, which would end or alter a C string literal.
  // Exactly 50 of them and one newline have to make up the whole file.
  ASSERT_TRUE(std::regex_match(key, std::regex("[!#-\\[\\]-~]{50}\n"))) << "50 printable, no quote or backslash";
  const std::string password = key.substr(0, 50);
  EXPECT_EQ(text.find(password), std::string::npos);
  EXPECT_EQ(made.out.find(password), std::string::npos);
  const CommandRun header = [&] {
    CommandRun run;
    // The arguments go to env directly and through no shell, so characters of the key such as '$'
    // or a single quote arrive unchanged. RunServer's quoting could not carry a single quote.
    run.code = testsupport::RunChild({"/usr/bin/env", "LUNADRIFT_PASSWORD_KEY=" + password, "bash",
                                      std::string(LUNADRIFT_SOURCE_DIR) + "/scripts/dev-secrets", "header",
                                      (dir / "secrets.env").string(), (dir / "server.crt").string(),
                                      (server.dir() / "OnlineSecrets.h").string()},
                                     server.dir() / "header.log");
    run.err = testsupport::ReadText(server.dir() / "header.log");
    return run;
  }();
  EXPECT_EQ(header.code, 0) << "the release build's check of the secrets against the key: " << header.err;

  server.Configure({{"tls_cert", (dir / "server.crt").string()}, {"tls_key", (dir / "server.key").string()},
                    {"secrets_file", (dir / "secrets.env").string()}});
  EXPECT_EQ(RunServer({"--config", server.configPath().string(), "--check-config"}, server.dir()).code, 0);

  const std::string before = testsupport::ReadText(dir / "server.key");
  const CommandRun again = RunServer({"secrets", "generate", dir.string()}, server.dir());
  // A refusal because the files exist is exit 1, while the wrong argument lists below give 2. The
  // key is compared byte for byte, since a new key would no longer match the one a game was built
  // with.
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("exists already; nothing was changed"), std::string::npos) << again.err;
  EXPECT_EQ(testsupport::ReadText(dir / "server.key"), before);

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"secrets"}, {"secrets", "generate"}, {"secrets", "make", dir.string()},
           {"secrets", "generate", dir.string(), "--name"}, {"secrets", "generate", dir.string(), "extra"}}) {
    const CommandRun run = RunServer(bad, server.dir());
    EXPECT_EQ(run.code, 2) << bad.size();
    EXPECT_NE(run.err.find("usage:"), std::string::npos);
  }
}

// One fingerprint comes from the certificate the test server uses and the other from the key built
// into the game, so the two sides have to hash the same form of the key. Text that is no
// certificate gives an empty string.
TEST(SecretsGenerateTest, TheServersFingerprintIsTheOneTheGamePrintsForItsPinnedKey) {
  EXPECT_EQ(server::ops::CertificateKeyFingerprint(testsupport::ReadText(ServerProcess::CertificatePath())),
            game::KeyFingerprint(game::AcceptCertsWithKey::PUB_KEY));
  EXPECT_EQ(server::ops::CertificateKeyFingerprint("not a certificate"), "");
}

// A score above max_score is refused as not kept and logged; up to it, kept.
TEST(ScoreCeilingTest, AboveMaxScoreIsNotKeptAndLogged) {
  ServerProcess server(std::map<std::string, std::string>{{"max_score", "10000000"}});
  ASSERT_TRUE(server.Start()) << server.log();
  Game game(server);
  ASSERT_EQ(game.UserName("CeilingCat1"), "1");
  // The ceiling itself is still allowed: 10000000 is kept, and 10000001 below is the smallest
  // whole number that is refused.
  EXPECT_EQ(game.Upload("CeilingCat1", 10000000), "1");
  EXPECT_EQ(game.Upload("CeilingCat1", 1e15), "-1");
  EXPECT_EQ(game.Upload("CeilingCat1", 10000001), "-1");
  // The kept 10000000 is on this page, but it has only seven zeros and so cannot match the fifteen
  // searched for here. The score 1e15 is written without an exponent, in the log line below as
  // well.
  EXPECT_EQ(game.Page(0).find("1000000000000000"), std::string::npos);
  EXPECT_NE(server.log().find("score ceiling: refused 1000000000000000 from \"CeilingCat1\""), std::string::npos)
      << server.log();
  for (const char* bad : {"0", "-5", "1e16", "lots"}) {
    // The running server gets no signal, so it keeps its own ceiling. Only the separate
    // --check-config run reads these values.
    server.Configure({{"max_score", bad}});
    const CommandRun check = RunServer({"--config", server.configPath().string(), "--check-config"}, server.dir());
    EXPECT_EQ(check.code, 1) << bad;
    EXPECT_NE(check.err.find("bad value for max_score"), std::string::npos) << check.err;
  }
}

// A revoked treat code redeems no more, on either back end; a wrong code
// or an unknown one is refused and changes nothing.
class TreatRevokeTest : public BackendServer {};

// The code has five uses and only one is taken before it is revoked, so the refusal at the end
// cannot come from a code that is used up. A second player tries it, so it cannot come from a
// player redeeming twice either.
TEST_P(TreatRevokeTest, ARevokedCodeRedeemsNoMore) {
  const auto made = server.Admin({"treat-code", "create", "--amount", "40", "--uses", "5"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The code is the first 12 characters of what the command prints.
  const std::string code = made.out.substr(0, 12);
  ASSERT_EQ(game->UserName("revokecat1"), "1");
  ASSERT_EQ(game->UserName("revokecat2"), "1");
  EXPECT_EQ(game->Treat("revokecat1", code), "1\n40");

  // The first is too short to be a code, while the second has the length of one but was not
  // created. Both end in exit 1 with a single line, unlike the missing argument below, which is
  // wrong usage and exit 2.
  for (const std::string& bad : {std::string("short"), std::string("ZZZZZZZZZZZZ")}) {
    const auto run = server.Admin({"treat-code", "revoke", bad});
    EXPECT_EQ(run.exitCode, 1) << bad;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(server.Admin({"treat-code", "revoke"}).exitCode, 2);
  std::string lower = code;
  // The revoke command has to take the code in lower case too. The cast to unsigned char is needed
  // because tolower is undefined for negative values, which a plain char can hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto revoked = server.Admin({"treat-code", "revoke", lower});
  ASSERT_EQ(revoked.exitCode, 0) << revoked.err;
  EXPECT_EQ(game->Treat("revokecat2", code), "-1");
  const auto list = server.Admin({"treat-code", "list"});
  // Revoking does not delete: the code stays in the operator's list.
  EXPECT_NE(list.out.find(code), std::string::npos) << list.out;
}

INSTANTIATE_TEST_SUITE_P(Backends, TreatRevokeTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testsupport::BackendName);

// usersList refuses a name with a word of the filter, as the game's own
// check does: the game's list by default, a file of the operator's own once
// configured, read again on SIGHUP; a bad file changes nothing.
class BannedWordsTest : public LiveServer {};

// Each step uses a name not registered before, so a refusal comes from the word list and not from
// a name that is taken. The same "shellcat" pattern is refused under the built-in list and
// accepted once the file has replaced it.
TEST_F(BannedWordsTest, TheServerRefusesFilteredNamesAndReloadsItsList) {
  EXPECT_EQ(game->UserName("shellcat12"), "error") << "\"hell\", from the game's own list";
  EXPECT_EQ(game->UserName("mousecat12"), "1");
  EXPECT_EQ(game->UserName("tabbycat12", "mousecat12"), "1") << "a rename is checked too; this one passes";
  EXPECT_EQ(game->UserName("shellcat12", "tabbycat12"), "error");

  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the signal makes the server read it.
  std::ofstream(server.dir() / "words.txt") << "# the studio's list\nmouse\n  whisker \n";
  server.Configure({{"banned_words_file", "words.txt"}});
  server.Signal(SIGHUP);
  ASSERT_TRUE(Eventually([&] { return server.log().find("reloaded ") != std::string::npos; }))
      << server.log();
  EXPECT_EQ(game->UserName("shellcat13"), "1") << "the file replaces the built-in list";
  EXPECT_EQ(game->UserName("mousecat13"), "error");
  // The line in the file has blanks around "whisker" and the name goes on after it, so this passes
  // only if the blanks are trimmed and the word is found inside a name.
  EXPECT_EQ(game->UserName("whiskers99"), "error");

  const struct {
    const char* text;
    const char* says;
  } bad[] = {{"# nothing\n\n", "holds no word"}, {"two words\n", "line 1: one word a line"}};
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    // Overwrites the file at the path already configured, so a signal alone is enough for the
    // server to read it again.
    std::ofstream(server.dir() / "words.txt") << bad[i].text;
    server.Signal(SIGHUP);
    ASSERT_TRUE(Eventually([&] {
      const std::string log = server.log();
      std::size_t n = 0;
      // The log keeps the refusal of the first round, so the second round waits for a total of
      // two. Otherwise it would go on before the server had read the second file.
      for (auto at = log.find("reload refused"); at != std::string::npos; at = log.find("reload refused", at + 1)) ++n;
      return n == i + 1;
    })) << server.log();
    EXPECT_NE(server.log().find(bad[i].says), std::string::npos) << server.log();
    EXPECT_EQ(game->UserName("mousecat14"), "error") << "the old list stays";
  }
  // No signal follows, so the running server keeps its list and the missing file is met only by
  // the next start. A reload with a bad list goes on with the old one, but a start has no old one
  // to fall back on.
  server.Configure({{"banned_words_file", "missing.txt"}});
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_FALSE(server.Start()) << "an unreadable list stops the start";
  EXPECT_NE(server.log().find("cannot start: cannot read the banned words file"), std::string::npos) << server.log();
}

// The SQLite back end's backup and restore: an online copy while the server
// serves, a restore refused while it runs and accepted once it stopped,
// the old -wal of the replaced file removed, the restored board served.
class BackupRestoreTest : public LiveServer {};

// The scores 1200 and 900 are uploaded before the copy and 5000 after it. The board after the
// restore has to hold the first two and not the third, which shows that it comes from the copy
// alone.
TEST_F(BackupRestoreTest, AnOnlineBackupRestoredOverAStaleWalServesExactlyTheBackedUpBoard) {
  ASSERT_EQ(game->UserName("BackupCat1"), "1");
  ASSERT_EQ(game->Upload("BackupCat1", 1200), "1");
  ASSERT_EQ(game->Upload("BackupCat1", 900), "1");
  const auto copy = server.dir() / "copy.db";
  const auto made = server.Admin({"backup", copy.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(made.out.find("integrity check ok"), std::string::npos) << made.out;
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(game->Upload("BackupCat1", 5000), "1") << "after the backup: not in it";
  const std::string before = game->Page(0);

  const auto refused = server.Admin({"restore", copy.string()});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.err.find("a server runs on"), std::string::npos) << refused.err;
  EXPECT_EQ(game->Page(0), before) << "nothing changed";
  // A second process with a folder of its own but the same database path. It has to be turned away
  // while the first one still serves.
  ServerProcess second(std::map<std::string, std::string>{{"database", server.database().string()}});
  EXPECT_FALSE(second.Start()) << "one server a database file";
  EXPECT_NE(second.log().find("cannot start: a server runs on"), std::string::npos) << second.log();

  ASSERT_EQ(server.Stop(), 0);
  // What a crash leaves beside the file: a log that belongs to it, not to
  // the backup.
  std::ofstream(server.database().string() + "-wal") << std::string(4096, 'x');
  const auto restored = server.Admin({"restore", copy.string()});
  ASSERT_EQ(restored.exitCode, 0) << restored.err;
  // Checked before the server starts, since a running server may make a log of its own at this
  // path and hide whether the old one was removed.
  EXPECT_FALSE(std::filesystem::exists(server.database().string() + "-wal"));
  ASSERT_TRUE(server.Start()) << server.log();
  Game after(server);
  const std::string board = after.Page(0);
  EXPECT_NE(board, before);
  EXPECT_NE(board.find("1200"), std::string::npos) << board;
  EXPECT_NE(board.find("900"), std::string::npos) << board;
  EXPECT_EQ(board.find("5000"), std::string::npos) << board;
  server::sqlite::Connection db(server.database(), server::sqlite::OpenOptions{true, false, 1000});
  // SQLite answers this with a single row "ok" when it finds no damage, and with rows that
  // describe the damage otherwise.
  auto& check = db.Prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.Step());
  EXPECT_EQ(check.Text(0), "ok");
}

// Each bad file fails for a different reason: a backup target that exists, a missing source, bytes
// that are no database, and a real database with a schema version of 999. The database is compared
// byte for byte after every command.
TEST_F(BackupRestoreTest, WrongBackupsAndRestoresChangeNothing) {
  ASSERT_EQ(game->UserName("BackupCat2"), "1");
  ASSERT_EQ(game->Upload("BackupCat2", 777), "1");
  const auto existing = server.dir() / "existing.db";
  std::ofstream(existing) << "keep me";
  const auto garbage = server.dir() / "garbage.db";
  std::ofstream(garbage) << std::string(8192, 'g');
  const auto newer = server.dir() / "newer.db";
  {
    server::sqlite::Connection db(newer, server::sqlite::OpenOptions{});
    db.Exec("CREATE TABLE t (x)");
    db.Exec("PRAGMA user_version = 999");
  }
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } bad[] = {
      {{"backup"}, 2, "usage:"},
      {{"backup", existing.string()}, 1, "exists already"},
      {{"restore"}, 2, "usage:"},
      {{"restore", (server.dir() / "none.db").string()}, 1, "restore refused"},
      {{"restore", garbage.string()}, 1, "restore refused"},
      {{"restore", newer.string()}, 1, "newer than this server's"},
  };
  // The stop has to come before the bytes are read: a running server could change the file, and
  // its presence alone would refuse a restore, which would hide whether the file was judged.
  ASSERT_EQ(server.Stop(), 0);  // a restore would go ahead now, were its file good
  const std::string database = testsupport::ReadText(server.database());
  for (const auto& b : bad) {
    const auto run = server.Admin(b.args);
    EXPECT_EQ(run.exitCode, b.code) << b.args.back();
    EXPECT_NE(run.err.find(b.says), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadText(server.database()), database) << b.args.back();
  }
  EXPECT_EQ(testsupport::ReadText(existing), "keep me");
  ASSERT_TRUE(server.Start()) << server.log();
  Game after(server);
  EXPECT_NE(after.Page(0).find("777"), std::string::npos);
}

// The operator's path with the packaged sample config, in a temporary root
// standing in for / (its paths moved below it, loopback and free ports
// instead of 0.0.0.0:443), secrets made by the server itself, run as the
// service user when the test runs as root: the health pages, the metrics,
// a reload of a renewed certificate and a lower rate limit, and a backup
// while it serves restored once it stopped.
TEST(PackagedConfigTest, TheSampleConfigServesReloadsAndReports) {
  // The sample is changed only where the test has to: its paths, its address and ports, and a
  // burst large enough for the requests before the reload. Everything else runs as packaged.
  const auto root = testsupport::MakeTempDir("lunadrift-root");
  std::string text = testsupport::ReadText(std::filesystem::path(LUNADRIFT_SOURCE_DIR) / "packaging/lunadrift-server.conf");
  text = std::regex_replace(text, std::regex("/etc/lunadrift-server"), (root / "etc/lunadrift-server").string());
  text = std::regex_replace(text, std::regex("/var/lib/lunadrift-server"), (root / "var/lib/lunadrift-server").string());
  text = std::regex_replace(text, std::regex("\nlisten_address = .*\n"), "\nlisten_address = 127.0.0.1\n");
  // The newline in front ties the pattern to the start of a line, so this does not touch
  // admin_port or a commented-out line. A key that is not active in the sample is left out without
  // an error, so the sample has to set each of these.
  text = std::regex_replace(text, std::regex("\nport = .*\n"), "\nport = 0\n");
  text = std::regex_replace(text, std::regex("\nadmin_port = .*\n"), "\nadmin_port = 0\n");
  text = std::regex_replace(text, std::regex("\nrate_limit_burst = .*\n"), "\nrate_limit_burst = 1000\n");
  const auto etc = root / "etc/lunadrift-server";
  std::filesystem::create_directories(root / "var/lib/lunadrift-server");
  const CommandRun made = RunServer({"secrets", "generate", etc.string()}, root);
  ASSERT_EQ(made.code, 0) << made.err;
  // Written after "secrets generate", which makes this folder; before it there would be no place
  // to write the file.
  std::ofstream(etc / "lunadrift-server.conf") << text;
  const auto config = etc / "lunadrift-server.conf";

  std::string error;
  const auto account = testsupport::ServiceAccount(error);
  if (geteuid() == 0) {
    ASSERT_TRUE(account) << error;
    if (!testsupport::OthersCanRun(ServerProcess::Executable())) {
      GTEST_SKIP() << "the service account cannot reach the server in this build tree (a private folder above it)";
    }
    // Covers the new secrets, the config and the state folder, and also the `out` and `err` files
    // that the first RunServer call left as root. The later calls run as the service account and
    // have to overwrite those. The iterator does not give the root folder itself, so that one
    // follows on its own.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      ASSERT_EQ(chown(entry.path().c_str(), account->uid, account->gid), 0) << entry.path();
    }
    ASSERT_EQ(chown(root.c_str(), account->uid, account->gid), 0);
  }
  EXPECT_EQ(RunServer({"--config", config.string(), "--check-config"}, root, account).code, 0);
  const auto log = root / "server.log";
  const pid_t pid = testsupport::StartChild({ServerProcess::Executable().string(), "--config", config.string()}, log,
                                            account, SIGKILL);
  ASSERT_GT(pid, 0);
  int port = 0;
  int adminPort = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::smatch m;
  std::string out;
  while (std::chrono::steady_clock::now() < deadline) {
    out = testsupport::ReadText(log);
    // The prefix group keeps "admin listening on" from matching as the public listener. It also
    // makes the public port the second group here, while the admin port is the first group of its
    // own pattern.
    static const std::regex main("(^|\n)listening on 127\\.0\\.0\\.1:(\\d+)\n");
    static const std::regex admin("admin listening on 127\\.0\\.0\\.1:(\\d+)\n");
    if (std::regex_search(out, m, main)) {
      port = std::stoi(m[2]);
      // The second search overwrites `m`, so the public port has to be read before it. The loop
      // ends at the public listener's line, so the admin listener's line must be in the log by
      // then, or adminPort stays 0 and the check below fails.
      if (std::regex_search(out, m, admin)) adminPort = std::stoi(m[1]);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(port, 0) << out;
  ASSERT_GT(adminPort, 0) << out;
  RawHttpsOptions theirs;
  theirs.verify = false;  // the deployment's own certificate
  EXPECT_EQ(RawGet(port, "/readyz", theirs).status, "HTTP/1.1 200 OK") << testsupport::ReadText(log);
  EXPECT_EQ(RawGet(port, "/healthz", theirs).status, "HTTP/1.1 200 OK");
  EXPECT_EQ(RawGet(port, "/Lunadrift/getVersion.php?", theirs).body, std::string(server::ops::BuildVersion()))
      << "the sample's getVersion follows the build";
  const std::string page = RawGet(adminPort, "/metrics", kPlain).body;
  // Exactly 1, for the single getVersion above. The /readyz and /healthz requests before it are
  // not counted.
  EXPECT_EQ(Metric(page, "lunadrift_answers_total{endpoint=\"getVersion\",class=\"ok\"}"), 1) << page;
  EXPECT_TRUE(std::filesystem::exists(root / "var/lib/lunadrift-server/scores.db"));

  // A renewed certificate (same key) at the same path, and a budget of 1.
  const std::string before = RawGet(port, "/healthz", theirs).certificate;
  // Writes over the certificate the config already names, so no path changes. It runs as the
  // service account, which owns the files, so the server can still read the result.
  ASSERT_EQ(testsupport::RunChild({"/usr/bin/openssl", "req", "-x509", "-new", "-key", (etc / "server.key").string(),
                                   "-subj", "/CN=renewed", "-days", "30", "-out", (etc / "server.crt").string()},
                                  root / "openssl.log", account),
            0);
  // With a burst of 1 and 0.0001 tokens a second, the next token takes 10000 seconds. So of the
  // two getVersion calls below the first passes and the second is refused, however slow the test
  // runs.
  text = std::regex_replace(text, std::regex("\nrate_limit_burst = .*\n"), "\nrate_limit_burst = 1\n");
  text = std::regex_replace(text, std::regex("\nrate_limit_per_second = .*\n"), "\nrate_limit_per_second = 0.0001\n");
  std::ofstream(etc / "lunadrift-server.conf") << text;
  kill(pid, SIGHUP);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (testsupport::ReadText(log).find("reloaded ") == std::string::npos && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(RawGet(port, "/healthz", theirs).certificate, before) << testsupport::ReadText(log);
  EXPECT_EQ(RawGet(port, "/Lunadrift/getVersion.php?", theirs).status, "HTTP/1.1 200 OK");
  EXPECT_EQ(RawGet(port, "/Lunadrift/getVersion.php?", theirs).status, "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(RawGet(port, "/readyz", theirs).status, "HTTP/1.1 200 OK") << "never limited";

  // The README's backup while it serves, and the restore once it stopped.
  const auto copy = root / "var/lib/lunadrift-server/scores-2027-01-04.db";
  const std::vector<std::string> restore = {"--config", config.string(), "admin", "restore", copy.string()};
  const CommandRun backedUp = RunServer({"--config", config.string(), "admin", "backup", copy.string()}, root, account);
  EXPECT_EQ(backedUp.code, 0) << backedUp.err;
  // The same command with the same copy succeeds after the stop, so the running server is the only
  // reason for this refusal.
  EXPECT_EQ(RunServer(restore, root, account).code, 1) << "refused while the server runs";

  kill(pid, SIGTERM);
  // Waiting for the child comes before the restore, because the server holds the database until it
  // has ended. It also completes the log that is read below.
  EXPECT_EQ(testsupport::WaitChild(pid), 0) << testsupport::ReadText(log);
  const CommandRun restored = RunServer(restore, root, account);
  EXPECT_EQ(restored.code, 0) << restored.err;
  const std::string all = testsupport::ReadText(log);
  EXPECT_NE(all.find("lunadrift-server " + std::string(server::ops::BuildVersion()) + " (build "), std::string::npos);
  EXPECT_EQ(all.find("readable by other users"), std::string::npos) << all;
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace servertest
