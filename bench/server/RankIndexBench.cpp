// The rank index at 10^4, 10^6 and 10^7 kept scores: rank of a score and a
// page of ten, as the endpoints call them (through MemoryRankIndex, with its
// lock), with p50 and p99 of single calls as counters; the insert/erase
// pair an upload that displaces a score costs; and uncached pages of the
// public all-time board and of a week's board (10^4 and 10^6 players in the
// week, their names read from a SQLite store).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "bench/server/Percentiles.h"
#include "server/IsoWeek.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/rank/WeekBoards.h"
#include "server/store/SqliteStore.h"
#include "server/web/WebPages.h"

namespace server {
namespace {

// Scores drawn like a real board: many low, few high, plenty of ties.
MemoryRankIndex& IndexOf(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<MemoryRankIndex>> built;
  auto& slot = built[n];
  if (!slot) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(n));
    std::exponential_distribution<double> score(1.0 / 2000.0);
    LeaderboardSnapshot snapshot;
    snapshot.scores.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
      snapshot.scores[static_cast<std::size_t>(i)] =
          KeptScore{i + 1, (i % 100'000) + 1, std::floor(score(rng)), static_cast<Millis>(rng() % 1'000'000'000)};
    }
    std::sort(snapshot.scores.begin(), snapshot.scores.end(), [](const KeptScore& a, const KeptScore& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.reachedMs != b.reachedMs) return a.reachedMs < b.reachedMs;
      return a.id < b.id;
    });
    for (UserId u = 1; u <= std::min<std::int64_t>(n, 100'000); ++u) {
      snapshot.names.emplace_back(u, "player" + std::to_string(u));
    }
    slot = std::make_unique<MemoryRankIndex>();
    (void)slot->Load(snapshot);
  }
  return *slot;
}

void BM_RankOfScore(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(1);
  WithPercentiles(state, [&] {
    auto r = index.RankOf(static_cast<double>(rng() % 20'000));
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_RankOfScore)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

void BM_PageOfTen(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(2);
  const auto n = static_cast<std::uint64_t>(state.range(0));
  WithPercentiles(state, [&] {
    auto page = index.Page(static_cast<std::int64_t>(rng() % n), 10);
    benchmark::DoNotOptimize(page);
  });
}
BENCHMARK(BM_PageOfTen)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

// A page of the public board, uncached: its 50 rows with their ranks, read
// from a random page, rendered as the whole HTML document.
void BM_WebBoardPage(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(4);
  const auto pages = static_cast<std::uint64_t>(state.range(0) / web::kBoardPageSize);
  WithPercentiles(state, [&] {
    auto view = web::ReadBoard(index, static_cast<std::int64_t>(rng() % pages) + 1, 100'000);
    benchmark::DoNotOptimize(web::BoardHtml(view.value()));
  });
}
BENCHMARK(BM_WebBoardPage)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

// A week's board of `players` players in a SQLite store in a temporary
// folder (removed at exit), its live weeks loaded as at a start.
struct WeekFixture {
  class FixedClock final : public ServerClock {
   public:
    Millis NowMs() const override { return WeekStartMs(202701) + kMillisPerDay; }
  };
  explicit WeekFixture(std::int64_t players) {
    char pattern[] = "/tmp/lunadrift-weekbench-XXXXXX";
    dir = mkdtemp(pattern);
    auto opened = SqliteStore::Open({dir / "scores.db", 5000, StoreRules{}});
    if (!opened) std::abort();
    store = std::move(opened).value();
    sqlite3* db = nullptr;
    sqlite3_open((dir / "scores.db").c_str(), &db);
    // Scores drawn like the all-time board's: many low, few high, ties.
    const std::string fill =
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(players) +
        ") INSERT INTO users(id, name, created_ms) SELECT i, 'player' || i, 0 FROM n;"
        "INSERT INTO week_bests(week, user_id, score, reached_ms) SELECT 202701, id, "
        "abs(random() % 4000) * abs(random() % 4000) / 2000, " + std::to_string(WeekStartMs(202701)) +
        " + abs(random() % 86400000) FROM users; COMMIT;";
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
    boards = std::make_unique<WeekBoards>(*store, index, clock);
    if (!boards->LoadLive()) std::abort();
  }
  ~WeekFixture() {
    boards.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  FixedClock clock;
  MemoryWeekIndex index;
  std::unique_ptr<Store> store;
  std::unique_ptr<WeekBoards> boards;
};

WeekFixture& WeekOf(std::int64_t players) {
  static std::map<std::int64_t, std::unique_ptr<WeekFixture>> built;
  auto& slot = built[players];
  if (!slot) slot = std::make_unique<WeekFixture>(players);
  return *slot;
}

// A page of this week's board, uncached: its 50 rows with their ranks from
// the week index, their names from the store, the whole HTML document.
void BM_WebWeekPage(benchmark::State& state) {
  WeekFixture& week = WeekOf(state.range(0));
  std::mt19937_64 rng(5);
  const auto pages = static_cast<std::uint64_t>(state.range(0) / web::kBoardPageSize);
  WithPercentiles(state, [&] {
    auto view = web::ReadWeek(*week.boards, 202701, static_cast<std::int64_t>(rng() % pages) + 1);
    benchmark::DoNotOptimize(web::WeekHtml(view.value()));
  });
}
BENCHMARK(BM_WebWeekPage)->Arg(10'000)->Arg(1'000'000);

// An upload that displaces a user's lowest kept score: one erase, one insert.
void BM_DisplaceScore(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(3);
  EntryId next = state.range(0) + 1;
  KeptScore previous{next++, 1, 1234, 1};
  (void)index.Apply(LeaderboardChange{{}, {previous}, {}});
  WithPercentiles(state, [&] {
    KeptScore added{next++, 1, static_cast<double>(rng() % 20'000), static_cast<Millis>(rng() % 1'000'000'000)};
    (void)index.Apply(LeaderboardChange{{previous}, {added}, {}});
    previous = added;
  });
}
BENCHMARK(BM_DisplaceScore)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

}  // namespace
}  // namespace server
