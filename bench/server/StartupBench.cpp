// The one-process server's start on a large board, against the floor of
// reading the scores in rowid order and sorting them:
//
//   lunadrift-server-startup-bench [--scores 1000000] [--rounds 3] [--db FILE]
//                                  [--server BINARY]...
//
// Fills a database of the server's schema with --scores kept scores (ten a
// user, random scores 0..19999 and times) unless --db names one already
// filled, then takes turns, round after round, between:
//   floor:  a child process reading (id, user_id, score, reached_ms) in rowid
//           order through sqlite3_step into one vector, then std::sort with
//           the leaderboard's order;
//   each --server binary (default: this build's lunadrift-server): started on
//           the database until its log says "leaderboard loaded", with the
//           process's peak (VmHWM) and resident memory (VmRSS) read then.
// One line a run, then the medians, each server's against the floor. The
// files are read once before the first round, so every run reads from the
// page cache. A database the bench made is deleted at the end.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BoardRows.h"
#include "server/store/Rules.h"
#include "server/store/SqliteStore.h"
#include "tests/support/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

bool Fill(const std::filesystem::path& path, long long scores) {
  if (!server::SqliteStore::Open({path, 5000, server::StoreRules{}})) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  // The indexes are made again after the rows: one sort instead of a random
  // B-tree insert a row.
  sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN; DROP INDEX scores_by_user; "
               "DROP INDEX scores_by_rank",
               nullptr, nullptr, nullptr);
  const long long users = std::max(1LL, scores / 10);
  server::InsertBenchPlayers(db, users);
  std::mt19937_64 rng(42);
  sqlite3_stmt* score = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO scores(user_id, score, reached_ms) VALUES (?1, ?2, ?3)", -1, &score, nullptr);
  for (long long i = 0; i < scores; ++i) {
    sqlite3_bind_int64(score, 1, i % users + 1);
    sqlite3_bind_double(score, 2, static_cast<double>(rng() % 20'000));
    sqlite3_bind_int64(score, 3, static_cast<sqlite3_int64>(rng() % 1'000'000'000));
    sqlite3_step(score);
    sqlite3_reset(score);
  }
  sqlite3_finalize(score);
  const bool ok = sqlite3_exec(db,
                               "CREATE INDEX scores_by_user ON scores(user_id, score); "
                               "CREATE INDEX scores_by_rank ON scores(score DESC, reached_ms, id); COMMIT",
                               nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The server's WAL mode was set at Fill's first open; the rows went in
// without a journal.
void ReadThrough(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
  }
}

struct Run {
  double seconds = 0;
  double peakMb = 0;
  double residentMb = 0;
};

// The "VmHWM:" or "VmRSS:" line of a process, in MB.
double StatusMb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
  }
  return 0;
}

Run Floor(const std::filesystem::path& path) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const auto began = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    struct Row {
      double score;
      long long reachedMs;
      long long id;
      long long user;
    };
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM scores", -1, &count, nullptr);
    if (sqlite3_step(count) == SQLITE_ROW) rows.reserve(static_cast<std::size_t>(sqlite3_column_int64(count, 0)));
    sqlite3_finalize(count);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, user_id, score, reached_ms FROM scores ORDER BY id", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
      rows.push_back(Row{sqlite3_column_double(s, 2), sqlite3_column_int64(s, 3), sqlite3_column_int64(s, 0),
                         sqlite3_column_int64(s, 1)});
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return server::rules::LeaderboardBefore(a, b); });
    const std::string done = std::to_string(rows.size()) + "\n";
    (void)!write(pipeFds[1], done.data(), done.size());
    _exit(0);
  }
  close(pipeFds[1]);
  char buffer[64];
  (void)!read(pipeFds[0], buffer, sizeof buffer);
  Run run;
  run.seconds = Seconds(began);
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

Run Server(const std::string& binary, const std::filesystem::path& path) {
  setenv("LUNADRIFT_SERVER_EXE", binary.c_str(), 1);
  testsupport::ServerProcess server({{"database", path.string()}, {"log_level", "info"}});
  Run run;
  const auto began = Clock::now();
  if (!server.Start()) {
    std::fprintf(stderr, "%s did not start:\n%s\n", binary.c_str(), server.log().c_str());
    return run;
  }
  const auto deadline = Clock::now() + std::chrono::minutes(5);
  while (server.log().find("leaderboard loaded") == std::string::npos && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.seconds = Seconds(began);
  run.peakMb = StatusMb(server.pid(), "VmHWM:");
  run.residentMb = StatusMb(server.pid(), "VmRSS:");
  server.Stop();
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  long long scores = 1'000'000;
  int rounds = 3;
  std::filesystem::path db;
  std::vector<std::string> servers;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--scores") {
      scores = std::clamp(std::atoll(argv[i + 1]), 1LL, 100'000'000LL);
    } else if (key == "--rounds") {
      rounds = std::clamp(std::atoi(argv[i + 1]), 1, 50);
    } else if (key == "--db") {
      db = argv[i + 1];
    } else if (key == "--server") {
      servers.push_back(argv[i + 1]);
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (servers.empty()) servers.push_back(testsupport::ServerProcess::Executable().string());
  std::filesystem::path made;
  if (db.empty() || !std::filesystem::exists(db)) {
    if (db.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "lunadrift-startup-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) return 1;
      made = pattern;
      db = made / "scores.db";
    }
    const auto began = Clock::now();
    if (!Fill(db, scores)) {
      std::fprintf(stderr, "cannot fill %s\n", db.c_str());
      return 1;
    }
    std::printf("filled %s with %lld kept scores in %.1f s\n", db.c_str(), scores, Seconds(began));
  }
  ReadThrough(db);

  std::vector<std::vector<Run>> runs(servers.size() + 1);
  for (int round = 1; round <= rounds; ++round) {
    runs[0].push_back(Floor(db));
    std::printf("round %d floor: %.3f s, peak %.0f MB\n", round, runs[0].back().seconds, runs[0].back().peakMb);
    for (std::size_t s = 0; s < servers.size(); ++s) {
      runs[s + 1].push_back(Server(servers[s], db));
      const Run& r = runs[s + 1].back();
      std::printf("round %d server %zu: %.3f s to loaded, peak %.0f MB, resident %.0f MB\n", round, s + 1, r.seconds,
                  r.peakMb, r.residentMb);
    }
    std::fflush(stdout);
  }
  auto median = [&](std::size_t i, auto field) {
    std::vector<double> v;
    for (const Run& r : runs[i]) v.push_back(field(r));
    return Median(v);
  };
  const double floor = median(0, [](const Run& r) { return r.seconds; });
  std::printf("median floor: %.3f s, peak %.0f MB\n", floor, median(0, [](const Run& r) { return r.peakMb; }));
  for (std::size_t s = 0; s < servers.size(); ++s) {
    const double t = median(s + 1, [](const Run& r) { return r.seconds; });
    const double peak = median(s + 1, [](const Run& r) { return r.peakMb; });
    const double resident = median(s + 1, [](const Run& r) { return r.residentMb; });
    std::printf("median server %zu (%s): %.3f s = %.2fx the floor; peak %.0f MB, resident %.0f MB once loaded = "
                "%.2fx\n",
                s + 1, servers[s].c_str(), t, floor > 0 ? t / floor : 0.0, peak, resident,
                resident > 0 ? peak / resident : 0.0);
  }
  if (!made.empty()) std::filesystem::remove_all(made);
  return 0;
}
