// Scores checked by playing their runs again, through the real server with
// its real verifier pool (lunadrift-verify processes): runs recorded by the
// game headless are sent with submitRun before their updateScore; a
// verified score reaches the public board, one without a replay or with a
// replay that plays to less stays off it (seen only in its owner's ranks),
// and the attacks on the endpoint (the same replay twice, a flood, a body
// that is not the signed one, a replay that crashes or hangs a verifier)
// are refused or contained.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/Replay.h"
#include "protocol/RequestHash.h"
#include "server/verify/VerifierPool.h"
#include "tests/support/AccountKeys.h"
#include "tests/server/LiveServer.h"
#include "tests/support/RawHttps.h"

namespace servertest {
namespace {

using server::ParseVerdictLine;
using server::RunStatus;
using server::RunVerdict;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replays of real runs, played by the game's autoplay headless once for
// the whole file (a few runs of a few hundred frames each).
struct RecordedRuns {
  RecordedRuns() {
    dir = std::filesystem::temp_directory_path() / ("lunadrift-runs-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "runs");
    const std::string cmd = std::string(LUNADRIFT_EXE) +
                            " --headless --scene MainScene --autoplay --seed 3 --frames 8000 --data-dir " +
                            (dir / "data").string() + " --record-runs " + (dir / "runs").string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    std::vector<std::filesystem::path> paths;
    for (const auto& f : std::filesystem::directory_iterator(dir / "runs")) paths.push_back(f.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::string bytes = ReadAll(p);
      const protocol::ReplayReadResult read = protocol::ReadReplay(bytes);
      // Runs that scored: a claim of 0 is at the threshold of every config.
      if (read.ok() && read.replay.score > 0) files.push_back(std::move(bytes));
    }
  }
  ~RecordedRuns() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static const RecordedRuns& Get() {
    static const RecordedRuns runs;
    return runs;
  }
  std::filesystem::path dir;
  std::vector<std::string> files;
};

bool WithinAMinute(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

protocol::Replay Parsed(const std::string& file) { return protocol::ReadReplay(file).replay; }

std::string Written(const protocol::Replay& replay) { return protocol::WriteReplay(replay).value(); }

std::string BuildIdOfRecordedRuns() {
  const auto& runs = RecordedRuns::Get();
  return runs.files.empty() ? std::string("none") : Parsed(runs.files.front()).buildId;
}

// The verifier's verdict lines as the pool reads them.
TEST(VerdictLineTest, EachVerdictOfTheVerifierBecomesTheRunsStatus) {
  struct Case {
    const char* line;
    RunStatus status;
    std::optional<double> score;
    const char* detail;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"claimedScore":225.0,"cpuMs":18.1,"endFrame":1297,"reason":null,"score":225.0,"verdict":"ok"})",
            RunStatus::kVerified, 225.0, ""},
           {R"({"claimedScore":325.0,"reason":"score 225 \"not\" 325","score":225.0,"verdict":"mismatch"})",
            RunStatus::kRejected, 225.0, "score 225 \"not\" 325"},
           {R"({"claimedScore":0.0,"reason":"truncated: the events end early","score":null,"verdict":"refused"})",
            RunStatus::kFailed, std::nullopt, "truncated: the events end early"},
           {R"({"verdict":"failed","reason":"cpu-limit: the job used up its CPU time"})", RunStatus::kFailed,
            std::nullopt, "cpu-limit: the job used up its CPU time"},
           {R"({"verdict":"ok","score":null})", RunStatus::kFailed, std::nullopt, "refused by the verifier"},
           {"Segmentation fault", RunStatus::kFailed, std::nullopt, "the verifier's answer is not a verdict"},
       }) {
    const RunVerdict v = ParseVerdictLine(c.line);
    EXPECT_EQ(v.status, c.status) << c.line;
    EXPECT_EQ(v.score, c.score) << c.line;
    EXPECT_EQ(v.detail, c.detail) << c.line;
  }
}

// The endpoint's and the pool's part, shared by the fixtures below.
class RunSender {
 protected:
  static const std::vector<std::string>& Runs() { return RecordedRuns::Get().files; }

  // submitRun as the game sends it: signed over the name and the body's
  // digest, and with the account's key when the test's clients hold it.
  static testsupport::RawAnswer SendRun(ServerProcess& to, const std::string& name, const std::string& body,
                                        const std::string& digest = "",
                                        std::shared_ptr<testsupport::AccountKeys> keys = nullptr) {
    ServerClient client(to.baseUrl());
    if (keys) client.UseKeys(std::move(keys));
    client.SetClock([&to] { return to.clock(); });  // the account signature's time
    std::string query = client.Query(Endpoint::kSubmitRun, {name, digest.empty() ? protocol::Sha256Hex(body) : digest});
    if (!query.empty() && query.front() == '?') query.erase(0, 1);
    return testsupport::RawPost(to.port(), std::string(protocol::Info(Endpoint::kSubmitRun).path) + "?" + query, body);
  }
  static std::string SubmitTo(ServerProcess& to, const std::string& name, const std::string& body) {
    const auto a = SendRun(to, name, body);
    return a.status == "HTTP/1.1 200 OK" ? a.body : "<" + a.status + ">";
  }
  static bool Lists(const std::string& board, const std::string& name) {
    return board.find("\n" + name + "\t") != std::string::npos;
  }
};

std::map<std::string, std::string> VerifySettings(std::map<std::string, std::string> extra) {
  std::map<std::string, std::string> s = {
      {"verify_scores_above", "0"},
      {"verify_workers", "2"},
      {"verify_cpu_limit_s", "5"},
      {"verifier", BuildIdOfRecordedRuns() + " " + LUNADRIFT_VERIFY_EXE},
  };
  for (auto& [k, v] : extra) s[k] = v;
  return s;
}

// A running server with verification on (every score checked) and its
// submitRun, on the server fixture `Base`.
template <class Base>
class RunFixture : public Base, protected RunSender {
 protected:
  using Base::Base;
  void SetUp() override {
    ASSERT_GE(Runs().size(), 2u) << "the game recorded too few runs that scored";
    Base::SetUp();
  }
  testsupport::RawAnswer SendRun(const std::string& name, const std::string& body, const std::string& digest = "") {
    return RunSender::SendRun(this->server, name, body, digest);
  }
  std::string Submit(const std::string& name, const std::string& body) { return SubmitTo(this->server, name, body); }
  // The public board (first page) as another player's game reads it.
  std::string Board() { return this->game->Page(0); }
  bool Logged(const std::string& text) const { return this->server.log().find(text) != std::string::npos; }
};

class RunVerificationTest : public RunFixture<LiveServer> {
 protected:
  explicit RunVerificationTest(std::map<std::string, std::string> extra = {})
      : RunFixture<LiveServer>(VerifySettings(std::move(extra))) {}
};

// The same on both back ends: SQLite, and PostgreSQL with Redis.
class RunVerificationBackendTest : public RunFixture<BackendServer> {
 protected:
  RunVerificationBackendTest() : RunFixture<BackendServer>(VerifySettings({})) {}
};

TEST_P(RunVerificationBackendTest, AVerifiedRunIsRankedForOthersAndAScoreWithoutOneStaysWithItsOwner) {
  const protocol::Replay run = Parsed(Runs()[0]);
  const double score = run.score;
  ASSERT_EQ(game->UserName("VerifiedCat1"), "1");
  ASSERT_EQ(game->UserName("ForgerCat22"), "1");

  // A hand-signed score with no replay: kept for its owner only.
  const double forged = score * 4 + 1000;
  EXPECT_EQ(game->Upload("ForgerCat22", forged), "1");
  EXPECT_EQ(game->Ranks(forged, forged, "ForgerCat22"), "1\t1") << "the owner's end panel shows its rank";

  EXPECT_EQ(Submit("VerifiedCat1", Runs()[0]), "1");
  EXPECT_EQ(game->Upload("VerifiedCat1", score), "1");
  ASSERT_TRUE(Eventually([&] { return Lists(Board(), "VerifiedCat1"); })) << Board() << server.log();
  const std::string board = Board();
  EXPECT_EQ(board.substr(0, board.find('\n')), "1") << "only the verified score is on the board";
  EXPECT_FALSE(Lists(board, "ForgerCat22")) << board;
  EXPECT_EQ(game->RankOne(score, "VerifiedCat1"), "1");
  // The forged score is still owner-only: it counts in no one else's rank.
  EXPECT_EQ(game->Ranks(score, score, "VerifiedCat1"), "1\t1");
  EXPECT_EQ(game->Ranks(forged, forged, "ForgerCat22"), "1\t1");

  // The public pages: the verified score with its mark, the forged one nowhere.
  const std::string json = game->client().Get("/api/v1/leaderboard").body;
  EXPECT_NE(json.find("\"username\":\"VerifiedCat1\",\"score\":" + protocol::FormatDouble(score)), std::string::npos) << json;
  EXPECT_NE(json.find("\"verified\":true"), std::string::npos) << json;
  EXPECT_EQ(json.find("ForgerCat22"), std::string::npos) << json;
  EXPECT_NE(game->client().Get("/").body.find("class=\"verified\""), std::string::npos);
  const std::string week = game->client().Get("/api/v1/leaderboard/week").body;
  EXPECT_NE(week.find("\"username\":\"VerifiedCat1\""), std::string::npos) << week;
  EXPECT_NE(week.find("\"verified\":true"), std::string::npos) << week;
  EXPECT_EQ(week.find("ForgerCat22"), std::string::npos) << "nor on the week's board: " << week;
  EXPECT_EQ(game->client().Get("/api/v1/player/ForgerCat22").body.find(protocol::FormatDouble(forged)), std::string::npos)
      << "not on the owner's public page either";
}

TEST_P(RunVerificationBackendTest, AReplayEditedToClaimMoreIsRejectedAndItsAccountFlagged) {
  protocol::Replay edited = Parsed(Runs()[1]);
  const double played = edited.score;
  edited.score += 100;
  ASSERT_EQ(game->UserName("BoastfulCat3"), "1");
  EXPECT_EQ(Submit("BoastfulCat3", Written(edited)), "1");
  EXPECT_EQ(game->Upload("BoastfulCat3", edited.score), "1");
  ASSERT_TRUE(Eventually([&] { return server.Admin({"flagged"}).out.find("BoastfulCat3") != std::string::npos; }))
      << server.log();
  const std::string flagged = server.Admin({"flagged"}).out;
  EXPECT_NE(flagged.find(protocol::FormatDouble(edited.score)), std::string::npos) << flagged;
  EXPECT_NE(flagged.find(protocol::FormatDouble(played)), std::string::npos) << flagged;
  EXPECT_FALSE(Lists(Board(), "BoastfulCat3"));
  EXPECT_EQ(game->Ranks(edited.score, edited.score, "BoastfulCat3"), "-1\t-1") << "rejected: not even its owner's";

  // An admin may still approve it (a verifier bug, say): then it is ranked.
  const auto approved = server.Admin({"score", "approve", "BoastfulCat3", protocol::FormatDouble(edited.score)});
  EXPECT_EQ(approved.exitCode, 0) << approved.err;
  EXPECT_TRUE(Eventually([&] { return Lists(Board(), "BoastfulCat3"); })) << Board();
  EXPECT_EQ(server.Admin({"flagged"}).out.find("BoastfulCat3"), std::string::npos) << "the decision clears the flag";
  const auto rejected = server.Admin({"score", "reject", "BoastfulCat3", protocol::FormatDouble(edited.score)});
  EXPECT_EQ(rejected.exitCode, 0) << rejected.err;
  EXPECT_TRUE(Eventually([&] { return !Lists(Board(), "BoastfulCat3"); })) << Board();
  EXPECT_EQ(server.Admin({"score", "reject", "NoSuchCat9", "5"}).exitCode, 1);

  // A player's runs are in what the admin's export gives them, and go with them.
  const std::string exported = server.Admin({"user", "export", "BoastfulCat3"}).out;
  EXPECT_NE(exported.find("{\"claimed\": " + protocol::FormatDouble(edited.score) + ", \"status\": \"rejected\", "
                          "\"replayed\": " + protocol::FormatDouble(played)),
            std::string::npos)
      << exported;
  const auto deleted = server.Admin({"user", "delete", "BoastfulCat3", "--yes"});
  EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_EQ(game->UserName("BoastfulCat3"), "1") << "the name is free again";
}

INSTANTIATE_TEST_SUITE_P(Backends, RunVerificationBackendTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testsupport::BackendName);

TEST_F(RunVerificationTest, TheSameReplayCountsOnceUnderAnyName) {
  const double score = Parsed(Runs()[0]).score;
  ASSERT_EQ(game->UserName("FirstRunner1"), "1");
  ASSERT_EQ(game->UserName("CopyRunner22"), "1");
  EXPECT_EQ(Submit("FirstRunner1", Runs()[0]), "1");
  EXPECT_EQ(Submit("CopyRunner22", Runs()[0]), "0");
  EXPECT_EQ(Submit("FirstRunner1", Runs()[0]), "0");
  EXPECT_EQ(game->Upload("CopyRunner22", score), "1");
  EXPECT_EQ(game->Upload("FirstRunner1", score), "1");
  ASSERT_TRUE(Eventually([&] { return Lists(Board(), "FirstRunner1"); })) << Board();
  EXPECT_FALSE(Lists(Board(), "CopyRunner22")) << "the copy's score has no run of its own";
}

TEST_F(RunVerificationTest, RefusesWhatIsNotARunOfTheSignedDigest) {
  ASSERT_EQ(game->UserName("CarefulCat1"), "1");
  const std::string& good = Runs()[0];
  EXPECT_EQ(SendRun("CarefulCat1", good, protocol::Sha256Hex("other bytes")).status, "HTTP/1.1 403 Forbidden")
      << "a body that is not the signed digest's";
  EXPECT_EQ(RunSender::SendRun(server, "CarefulCat1", good, "", std::make_shared<testsupport::AccountKeys>()).status,
            "HTTP/1.1 403 Forbidden")
      << "sent for an account with a key by someone without it";
  EXPECT_EQ(Submit("CarefulCat1", "not a replay at all"), "-1");
  EXPECT_EQ(Submit("CarefulCat1", good.substr(0, good.size() / 2)), "-1") << "cut short";
  EXPECT_EQ(Submit("CarefulCat1", std::string(protocol::kMaxReplayBytes + 1, 'x')), "-1") << "too large";
  EXPECT_EQ(Submit("UnknownCat99", good), "-1") << "no such user";
  protocol::Replay other = Parsed(good);
  other.buildId = "1.0+elsewhere.arm64";
  EXPECT_EQ(Submit("CarefulCat1", Written(other)), "-1") << "a build no verifier plays";
  // GET is not how a run is sent.
  EXPECT_EQ(testsupport::RawGet(server.port(), std::string(protocol::Info(Endpoint::kSubmitRun).path) + "?").status,
            "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Submit("CarefulCat1", good), "1") << "the refusals took nothing";
}

TEST(VerifierConfigTest, CheckConfigWarnsOfAVerifierThatIsNotThere) {
  ServerProcess server({{"verify_workers", "1"}, {"verifier", "some-build /nonexistent/lunadrift-verify"}});
  const std::string cmd =
      ServerProcess::Executable().string() + " --config " + server.configPath().string() + " --check-config 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0) << "a warning: the rest of the server works without it";
  EXPECT_NE(out.find("verifier of build some-build: /nonexistent/lunadrift-verify is not an executable file"),
            std::string::npos)
      << out;
}

// A verifier that crashes on its run, and a run that plays until its CPU
// limit: both runs fail, and the next good run is verified.
class HostileRunTest : public RunVerificationTest {
 protected:
  HostileRunTest()
      : RunVerificationTest({{"verify_cpu_limit_s", "0.5"}, {"verify_workers", "1"}, {"admin_port", "0"}}) {}
};

TEST_F(HostileRunTest, AVerifierThatCrashesOrRunsOutOfTimeFailsItsRunAndTheServerGoesOn) {
  // A second build whose verifier dies of SIGSEGV on every job.
  const std::filesystem::path crasher = server.dir() / "crashing-verifier";
  std::ofstream(crasher) << "#!/bin/sh\nread length\nkill -SEGV $$\n";
  chmod(crasher.c_str(), 0755);
  server.Stop();
  server.Configure({{"verifier", BuildIdOfRecordedRuns() + " " + LUNADRIFT_VERIFY_EXE + "\nverifier = crash-build " +
                                     crasher.string()}});
  ASSERT_TRUE(server.Start()) << server.log();
  game = std::make_unique<Game>(server);

  ASSERT_EQ(game->UserName("HostileCat1"), "1");
  protocol::Replay crash = Parsed(Runs()[0]);
  crash.buildId = "crash-build";
  EXPECT_EQ(Submit("HostileCat1", Written(crash)), "1");
  protocol::Replay idle = Parsed(Runs()[0]);
  idle.events.clear();
  idle.frameTimes.assign(protocol::kMaxReplayFrames, 1.0f / 60.0f);
  EXPECT_EQ(Submit("HostileCat1", Written(idle)), "1");
  ASSERT_TRUE(Eventually([&] { return Logged("(signal 11)") && Logged("cpu-limit"); })) << server.log();
  auto metrics = [&] { return testsupport::RawGet(server.adminPort(), "/metrics", {"", "", true, true}).body; };
  EXPECT_TRUE(Eventually([&] { return metrics().find("\nlunadrift_runs_failed_total 2\n") != std::string::npos; }))
      << metrics();

  const double score = Parsed(Runs()[0]).score;
  EXPECT_EQ(Submit("HostileCat1", Runs()[0]), "1");
  EXPECT_EQ(game->Upload("HostileCat1", score), "1");
  EXPECT_TRUE(Eventually([&] { return Lists(Board(), "HostileCat1"); })) << server.log();
  EXPECT_NE(metrics().find("\nlunadrift_runs_verified_total 1\n"), std::string::npos) << metrics();
}

// No verifier runs here, so queued runs stay queued.
class RunFloodTest : public RunVerificationTest {
 protected:
  RunFloodTest()
      : RunVerificationTest({{"verify_workers", "0"}, {"verify_queue_limit", "3"}, {"verify_runs_per_minute", "2"}}) {}
  // A distinct replay of the same run (another seed: other bytes).
  std::string Variant(int i) {
    protocol::Replay r = Parsed(Runs()[0]);
    r.seed += static_cast<std::uint64_t>(i);
    return Written(r);
  }
};

TEST_F(RunFloodTest, AFloodIsShedWithMinusOneByUserAndByQueue) {
  for (const char* name : {"FloodCat01", "FloodCat02", "FloodCat03"}) ASSERT_EQ(game->UserName(name), "1");
  EXPECT_EQ(Submit("FloodCat01", Variant(1)), "1");
  EXPECT_EQ(Submit("FloodCat01", Variant(2)), "1");
  EXPECT_EQ(Submit("FloodCat01", Variant(3)), "-1") << "the user's runs of the minute are used up";
  EXPECT_EQ(Submit("FloodCat02", Variant(4)), "1");
  EXPECT_EQ(Submit("FloodCat03", Variant(5)), "-1") << "the queue is full";
  server.AdvanceClock(61'000);
  EXPECT_EQ(Submit("FloodCat01", Variant(6)), "-1") << "a new minute, but still a full queue";
  EXPECT_EQ(game->Version(), "1.0") << "the server goes on serving";
}

// With several instances the queue is the database's: a run taken by an
// instance that dies is taken again by another once its lease has ended.
class SharedRunQueueTest : public ::testing::Test, protected RunSender {
 protected:
  void SetUp() override {
    ASSERT_TRUE(services.ok()) << services.log();
    ASSERT_GE(Runs().size(), 1u);
  }
  BackendServices services{Backend::kPostgres};
};

TEST_F(SharedRunQueueTest, ARunOfAKilledInstanceIsTakenAgainAfterItsLease) {
  // Instance a's verifier notes its pid, then never answers.
  ServerProcess a(services.Settings({{"verify_scores_above", "0"}, {"verify_workers", "1"}, {"verify_lease_s", "30"}}));
  const std::filesystem::path pidFile = a.dir() / "stuck-verifier.pid";
  const std::filesystem::path stuck = a.dir() / "stuck-verifier";
  std::ofstream(stuck) << "#!/bin/sh\necho $$ > " << pidFile.string() << ".tmp\nmv " << pidFile.string() << ".tmp "
                       << pidFile.string() << "\nexec sleep 600\n";
  chmod(stuck.c_str(), 0755);
  a.Configure({{"verifier", BuildIdOfRecordedRuns() + " " + stuck.string()}});
  ASSERT_TRUE(a.Start()) << a.log();
  Game onA(a);
  ASSERT_EQ(onA.UserName("LeasedCat01"), "1");
  ASSERT_EQ(SubmitTo(a, "LeasedCat01", Runs()[0]), "1");
  ASSERT_TRUE(WithinAMinute([&] { return std::filesystem::exists(pidFile); })) << "a took the run";
  a.Kill();
  pid_t verifier = 0;
  std::ifstream(pidFile) >> verifier;
  if (verifier > 0) kill(verifier, SIGKILL);

  // b, with a real verifier, on a clock past a's lease.
  ServerProcess b(services.Settings({{"verify_scores_above", "0"},
                                     {"verify_workers", "1"},
                                     {"verifier", BuildIdOfRecordedRuns() + " " + LUNADRIFT_VERIFY_EXE}}));
  b.SetClock(a.clock() + 31'000);
  ASSERT_TRUE(b.Start()) << b.log();
  Game onB(b);
  const double score = Parsed(Runs()[0]).score;
  EXPECT_EQ(onB.Upload("LeasedCat01", score), "1");
  EXPECT_TRUE(WithinAMinute([&] { return Lists(onB.Page(0), "LeasedCat01"); })) << b.log();
  EXPECT_EQ(SubmitTo(b, "LeasedCat02", Runs()[0]), "-1") << "an unknown user";
}

}  // namespace
}  // namespace servertest
